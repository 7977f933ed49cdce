// The product strings of the banner and the status line title.
#pragma once
#include <string>

namespace door {

struct Product {
  std::string PRODUCTNAME;
  std::string VERSIONTEXT;
  std::string MAKERNAME;
  std::string MAKERSUFFIX;
  std::string RELEASEYEAR;
};

extern Product product;

// Sets the five product strings.
void SETPRODUCT();

// Empty product strings again (tests).
void resetProduct();

}  // namespace door
