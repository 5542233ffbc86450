// Part of libtvlink.so only: from the library's load on, its built-in
// real-time module is the one on the driver library it links.
#include "controller/driver_rt_module.h"

namespace {

const bool kDriverModuleBound = [] {
  tvlink::set_builtin_rt_module(&tvlink::driver_rt_module());
  return true;
}();

}  // namespace
