#pragma once
// Every setup step works in the data folder; without one (no home folder to hold it) each says so alike.
#include "core/failure.hpp"

namespace zorv {

inline Failure no_data_folder() { return fail(FailureKind::not_found, "", "No data folder"); }

}  // namespace zorv
