/*
 * Holds the product strings: SETPRODUCT assigns all five fields, and resetProduct makes them empty
 * again.
 */
#include "door/product.h"

namespace door {

Product product;

void SETPRODUCT() {
  product.PRODUCTNAME = "Quillboard";
  product.VERSIONTEXT = "1.0";
  product.MAKERNAME = "Ferngate";
  product.MAKERSUFFIX = "Development";
  product.RELEASEYEAR = "2006";
}

void resetProduct() { product = Product{}; }

}  // namespace door
