/*
 * Turns a saved result's location into the command's JSON answer.
 */
#include "cloud/output_item.hpp"

namespace zorv::cloud {

Json output_item_json(const OutputItem& item) {
  return {{"filename", item.filename}, {"subfolder", item.subfolder}, {"type", item.type}};
}

}  // namespace zorv::cloud
