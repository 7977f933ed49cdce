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

// Fixed for the program: read, never set.
inline const Product product{"Quillboard", "1.0", "Ferngate", "Development", "2006"};

}  // namespace door
