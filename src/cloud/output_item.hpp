#pragma once
#include <string>

#include "commands/call.hpp"

namespace zorv::cloud {

/** One result file below the engine output folder ("" subfolder: the folder itself). */
struct OutputItem {
  std::string filename;
  std::string subfolder;
  std::string type = "output";
};

/** {"filename":..,"subfolder":..,"type":..}, the members in that order (also sorted, either way). */
Json output_item_json(const OutputItem& item);

}  // namespace zorv::cloud
