#pragma once
// The image upload form the ComfyUI engine takes: an "image" file part and "overwrite" = "true".
#include <string>
#include <string_view>

namespace zorv {

struct MultipartForm {
  std::string content_type;  // "multipart/form-data; boundary=..."
  std::string body;
};

/** The file name goes in quoted, "\" and '"' escaped by a backslash; CR and LF are written %0D and
 *  %0A so a name can never end its header line. */
MultipartForm image_upload_form(std::string_view file_name, std::string_view bytes);

}  // namespace zorv
