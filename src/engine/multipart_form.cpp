/*
 * Builds the whole upload body in one string: a random boundary is settled first, then the two
 * parts are written around it, and the same boundary goes into the content type.
 */
#include "engine/multipart_form.hpp"

#include <random>

namespace zorv {
namespace {

std::string random_boundary() {
  static const char* hex = "0123456789abcdef";
  std::random_device rd;
  std::string b = "zorv-";
  for (int i = 0; i < 32; ++i) b += hex[rd() & 15];
  return b;
}

// The name a"b comes out as "a\"b", with its outer quotes included.
std::string quoted_file_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

MultipartForm image_upload_form(std::string_view file_name, std::string_view bytes) {
  // A reader ends a part where the boundary appears, so one that occurs in the image bytes would
  // cut the file short; it is redrawn until none does.
  std::string boundary = random_boundary();
  while (bytes.find(boundary) != std::string_view::npos) boundary = random_boundary();
  const std::string dash = "--" + boundary;
  std::string body;
  body.reserve(bytes.size() + file_name.size() + 400);
  body += dash + "\r\n";
  body += "Content-Disposition: form-data; name=\"image\"; filename=" + quoted_file_name(file_name) + "\r\n";
  body += "Content-Type: application/octet-stream\r\n\r\n";
  body.append(bytes);
  body += "\r\n" + dash + "\r\n";
  body += "Content-Disposition: form-data; name=\"overwrite\"\r\n\r\n";
  body += "true\r\n" + dash + "--\r\n";
  return {"multipart/form-data; boundary=" + boundary, std::move(body)};
}

}  // namespace zorv
