// The one shape of every seam: the interface through which a library calls a
// subsystem above it, the implementation that subsystem installs (not
// owned), and the stand-in that serves while none is installed (a do-nothing
// default, or a recording one where the program reads its state back).
#pragma once

template <typename Interface, typename StandIn = Interface>
class TSeam {
 public:
  Interface& Get() { return installed_ != nullptr ? *installed_ : standIn_; }
  // nullptr restores the stand-in.
  void Install(Interface* implementation) { installed_ = implementation; }
  StandIn& Fallback() { return standIn_; }

 private:
  Interface* installed_ = nullptr;
  StandIn standIn_;
};
