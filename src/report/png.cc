#include "report/png.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <string>

#include "report/output_file.h"

namespace refyears::report {

bool WriteSvgAsPng(std::string_view svg, const std::string& path, double scale,
                   std::string* error) {
  GError* gerror = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror);
  if (handle == nullptr) {
    *error = path + ": cannot draw the picture: " + (gerror ? gerror->message : "bad SVG");
    if (gerror) g_error_free(gerror);
    return false;
  }
  gdouble width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
    width = 960;
    height = 420;
  }
  const int w = static_cast<int>(std::ceil(width * scale));
  const int h = static_cast<int>(std::ceil(height * scale));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const RsvgRectangle viewport = {0, 0, static_cast<double>(w), static_cast<double>(h)};
  bool ok = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
  if (!ok) {
    *error = path + ": cannot draw the picture: " + (gerror ? gerror->message : "render failed");
    if (gerror) g_error_free(gerror);
  }
  cairo_destroy(cr);
  if (ok) {
    // Encoded into memory and written through the report's own file writer.
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
          static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
          return CAIRO_STATUS_SUCCESS;
        },
        &png);
    if (status != CAIRO_STATUS_SUCCESS) {
      *error = path + ": cannot draw the picture: " + cairo_status_to_string(status);
      ok = false;
    } else {
      ok = WriteWholeFile(path, png, error);
    }
  }
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return ok;
}

}  // namespace refyears::report
