// HDF5's automatic printing of its error stack, switched off for the life of
// a QuietHdf5Errors and set back to what it was afterwards. Every user of
// the library checks each HDF5 result and reports in its own words: the
// case-data readers (a missing group or attribute is often an ordinary
// answer) and the TMD writer (a failed write is the box of its file).
#pragma once

#include <hdf5.h>

class QuietHdf5Errors {
 public:
  QuietHdf5Errors() {
    if (H5Eget_auto2(H5E_DEFAULT, &func_, &data_) < 0) {
      func_ = nullptr;
      data_ = nullptr;
      saved_ = false;
    }
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  }
  QuietHdf5Errors(const QuietHdf5Errors&) = delete;
  QuietHdf5Errors& operator=(const QuietHdf5Errors&) = delete;
  ~QuietHdf5Errors() {
    if (saved_) H5Eset_auto2(H5E_DEFAULT, func_, data_);
  }

 private:
  H5E_auto2_t func_ = nullptr;
  void* data_ = nullptr;
  bool saved_ = true;
};
