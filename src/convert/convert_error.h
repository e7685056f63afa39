// The one kind of failure that ends a conversion.
#pragma once

#include <stdexcept>

namespace refyears::convert {

// A failure that ends the conversion; what() names the file and the cause.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace refyears::convert
