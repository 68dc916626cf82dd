/*
 * Builds the warning lines for a sheet from its list of formula cells, and those for a workbook by
 * joining its sheets' lines.
 */
#include "app/formula_warnings.h"

#include "app/texts.h"

namespace {

// "C" for column 2: the letters of the cell's reference, its row left out.
std::string column_letters(std::uint32_t column) {
  // Row 0 is written as the single digit 1, so dropping one character is enough: "AB1" leaves
  // "AB".
  const std::string reference = cell_reference(0, column);
  return reference.substr(0, reference.size() - 1);
}

}  // namespace

std::vector<std::string> formula_warnings(const sheet& page) {
  std::vector<std::string> lines;
  for (const cell_location& at : page.formulas_without_result())
    lines.push_back(formula_without_result_warning(page.name(), at.row, column_letters(at.column)));
  return lines;
}

std::vector<std::string> formula_warnings(const workbook& book) {
  std::vector<std::string> lines;
  for (const sheet& page : book.sheets) {
    std::vector<std::string> more = formula_warnings(page);
    lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return lines;
}
