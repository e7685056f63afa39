/*
 * Draws an SVG held in memory and writes it to a file as PNG or PDF. Both writers parse the
 * picture, let Render draw it on a cairo surface and collect the encoded bytes in a string through
 * AppendBytes. The string reaches WriteWholeFile only when drawing and encoding succeeded, so a
 * failed drawing leaves the path untouched. Each writer owns the handle it gets from Parse and
 * releases it together with its cairo objects, whether or not the drawing worked.
 */
#include "report/png.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <string>

#include "report/output_file.h"

namespace refyears::report {

namespace {

// Cairo delivers the output in consecutive pieces, so each call appends to what came before.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The SVG parsed, with its size in pixels; null with *error set when it cannot be.
RsvgHandle* Parse(std::string_view svg, const std::string& path, double* width, double* height,
                  std::string* error) {
  GError* gerror = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror);
  if (handle == nullptr) {
    *error = path + ": cannot draw the picture: " + (gerror ? gerror->message : "bad SVG");
    if (gerror) g_error_free(gerror);
    return nullptr;
  }
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, width, height)) {
    *width = 960;
    *height = 420;
  }
  return handle;
}

bool Render(RsvgHandle* handle, cairo_t* cr, double w, double h, const std::string& path,
            std::string* error) {
  GError* gerror = nullptr;
  // The picture is fitted to this rectangle, which is how the PNG scale and the PDF's points take
  // effect without a cairo transform.
  const RsvgRectangle viewport = {0, 0, w, h};
  if (rsvg_handle_render_document(handle, cr, &viewport, &gerror)) return true;
  *error = path + ": cannot draw the picture: " + (gerror ? gerror->message : "render failed");
  if (gerror) g_error_free(gerror);
  return false;
}

}  // namespace

bool WriteSvgAsPng(std::string_view svg, const std::string& path, double scale,
                   std::string* error) {
  double width = 0, height = 0;
  RsvgHandle* handle = Parse(svg, path, &width, &height, error);
  if (handle == nullptr) return false;
  // Rounded up so that no edge is cut: 101 pixels at scale 3.125 give 315.625, hence 316.
  const int w = static_cast<int>(std::ceil(width * scale));
  const int h = static_cast<int>(std::ceil(height * scale));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  // A new ARGB32 surface is transparent; the white goes on before the picture to give it a
  // background.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  bool ok = Render(handle, cr, w, h, path, error);
  cairo_destroy(cr);
  if (ok) {
    // Encoded into memory and written through the report's own file writer.
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendBytes, &png);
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

bool WriteSvgAsPdf(std::string_view svg, const std::string& path, std::string* error) {
  double width = 0, height = 0;
  RsvgHandle* handle = Parse(svg, path, &width, &height, error);
  if (handle == nullptr) return false;
  // A PDF is measured in points (72 an inch), the SVG in CSS pixels (96).
  const double w = width * 72 / 96, h = height * 72 / 96;
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendBytes, &pdf, w, h);
  // The same tables give the same file: no creation date in it.
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
  cairo_t* cr = cairo_create(surface);
  bool ok = Render(handle, cr, w, h, path, error);
  cairo_destroy(cr);
  // Finishing flushes the rest of the PDF into the string, so it comes before the status is read
  // and the file written.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  if (ok && status != CAIRO_STATUS_SUCCESS) {
    *error = path + ": cannot draw the picture: " + cairo_status_to_string(status);
    ok = false;
  }
  return ok && WriteWholeFile(path, pdf, error);
}

}  // namespace refyears::report
