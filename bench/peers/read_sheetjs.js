// Peer: reads every cell of every sheet with SheetJS (npm "xlsx"), which
// takes .xlsx and .xls alike, and turns it into text. Prints the counts.
//
// Usage: NODE_PATH=<dir with node_modules/xlsx> node read_sheetjs.js FILE
"use strict";

const XLSX = require("xlsx");

const book = XLSX.readFile(process.argv[2]);
let cells = 0;
let chars = 0;
for (const name of book.SheetNames) {
  const rows = XLSX.utils.sheet_to_json(book.Sheets[name], { header: 1, raw: true, defval: null });
  for (const row of rows) {
    for (const value of row) {
      cells += 1;
      chars += value === null ? 0 : String(value).length;
    }
  }
}
console.log(`${book.SheetNames.length} sheets, ${cells} cells, ${chars} characters`);
