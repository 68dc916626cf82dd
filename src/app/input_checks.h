// What the command line's credential and domain look like, checked before
// the first request. The values are still sent byte for byte as given;
// these only say what telmaro is likely to refuse.
#pragma once

#include <string_view>

// True when the credential is not "ID,token" with an all-digit ID and a
// token after the comma.
bool credential_looks_wrong(std::string_view credential);

struct domain_problems {
  bool address = false;       // holds "://", as a web address does
  bool slash = false;         // holds "/"
  bool white_space = false;   // holds a space, tab or line break
  bool upper_case = false;    // holds an ASCII capital
  bool trailing_dot = false;  // ends with "."
  bool any() const { return address || slash || white_space || upper_case || trailing_dot; }
};

domain_problems domain_problems_of(std::string_view domain);
