/*
 * Builds the names of a model's files from its name and an extension table, opens, closes and
 * flushes files on numbered units, asks whether files exist, and composes the file-error messages
 * printed through ERRNEW. Every name is first set into a fixed-length blank-padded field, so a
 * name ends at its first blank. SMODCH and SOPEXT build the model's first name (the ".MDB" one)
 * through SFLNAM, then ask whether it exists or open it. A failed open or close is reported by the
 * routine that made it, and its status holds the I/O error.
 */
#include "core/file_services.h"

#include <array>

#include "core/diagnostics.h"
#include "platform/units.h"

namespace {

// Four characters each; ".f", ".D0" and ".h" keep their blanks, which follow
// the stem in the generated name.
constexpr std::array<std::string_view, 23> kExtensions = {
    ".MDB", ".log", ".f  ", ".lgf", ".SCA", ".SCB", ".SCC", ".SCD", ".SCE", ".DMP", ".RST", ".PAR",
    ".COM", ".SCF", ".D0 ", ".INP", ".ELM", ".DAT", ".SCR", ".MON", ".UNF", ".TRA", ".h  "};

constexpr std::size_t kOpenField = 255;     // file name field of an open
constexpr std::size_t kEnquiryField = 256;  // file name field of an existence enquiry
// The whole message, problem and current action, is cut or padded to this length.
constexpr std::size_t kMessageLength = 220;

// Text up to the character before its first blank.
std::string_view up_to_blank(std::string_view s) {
  // A name holding a blank is cut there: "my model" gives "my".
  const auto p = s.find(' ');
  return p == std::string_view::npos ? s : s.substr(0, p);
}

// Fixed-length field of n characters holding s (cut or blank-padded).
std::string field(std::string_view s, std::size_t n) {
  std::string f(n, ' ');
  plat::assign_text(f.data(), n, s);
  return f;
}

// Fields 2 to 12 of the file-error messages, after the problem line.
std::string file_error_tail(std::string_view shown, int unit, int error) {
  // The text comes after the "@", so it is the Current action part of the box.
  std::string m;
  m.append("File name = \"").append(shown).append("\",");
  m.append("  Unit no.=").append(plat::int_field(unit, 3)).append(",");
  m.append("  Fortran I/O error =").append(plat::int_field(error, 4));
  m.append(13, ' ').append("For an explanation: see your Fortran Manual");
  return m;
}

}  // namespace

namespace filesvc {

std::string_view shown_name(std::string_view connected_name) {
  // Everything up to and including the first ']' is dropped: "[dir]pump.log   " is shown as
  // "pump.log".
  const auto b = connected_name.find(']');
  if (b != std::string_view::npos) connected_name.remove_prefix(b + 1);
  return up_to_blank(connected_name);
}

std::string open_message(std::string_view file_name, int unit, int error) {
  // The name given to the open carries no bracket prefix, so only its trailing blanks are cut.
  const std::string name = field(file_name, kOpenField);
  return field("Error opening file@" + file_error_tail(up_to_blank(name), unit, error), kMessageLength);
}

std::string close_message(std::string_view connected_name, int unit, int error) {
  const std::string name = field(connected_name, kEnquiryField);
  return field("File closing error has occurred@" + file_error_tail(shown_name(name), unit, error), kMessageLength);
}

std::string write_message(std::string_view connected_name, int unit, int error) {
  const std::string name = field(connected_name, kEnquiryField);
  return field("Error writing file@" + file_error_tail(shown_name(name), unit, error), kMessageLength);
}

std::string file_name_part(int unit) {
  const std::string name = plat::io::file_name(unit);
  // A unit with no file name contributes no text.
  return name.empty() ? std::string() : "File name = \"" + name + "\"";
}

}  // namespace filesvc

void SFLNAM(std::string_view model_name, int count, TextVec1 names, int& status) {
  status = 0;
  // More names than extensions, or than the caller has room for: nothing built.
  if (count > static_cast<int>(kExtensions.size()) || count > names.size()) {
    status = 1;
    return;
  }
  // Status -1 (blank name, stem not alone in the first eight characters, or no room) leaves every
  // name unwritten.
  if (plat::is_blank(model_name)) status = -1;

  // Only eight characters count: "LONGMODEL1" gives the stem "LONGMODE".
  const std::string first8 = field(model_name.substr(0, std::min<std::size_t>(8, model_name.size())), 8);
  std::string_view stem = up_to_blank(first8);
  // "AB CD" fails here: after the stem "AB" the non-blank "CD" follows.
  if (!plat::is_blank(std::string_view(first8).substr(stem.size()))) status = -1;
  if (names.len() < stem.size() + 4) status = -1;
  if (status != 0) return;

  std::string name;
  for (int k = 1; k <= count; ++k) {
    name.assign(stem).append(kExtensions[static_cast<std::size_t>(k - 1)]);
    // Count 2 with the model "PUMP" gives "PUMP.MDB" and "PUMP.log".
    names(k) = std::string_view(name);
  }
}

void SOPSQ(std::string_view file_name, std::string_view form, std::string_view open_status, int unit, int& status) {
  status = 0;
  // A blank name returns status 1 without a box.
  if (plat::is_blank(file_name)) {
    status = 1;
    return;
  }
  const std::string name = field(file_name, kOpenField);
  const bool formatted = plat::text_eq(form, "FORMATTED");
  int st;
  if (!formatted && !plat::text_eq(form, "UNFORMATTED")) {
    // A form other than the two accepted ones is reported as a failed open without trying it.
    st = plat::io::kBadSpecifier;
  } else {
    st = plat::io::open_unit(unit, name, formatted ? plat::io::Form::Formatted : plat::io::Form::Unformatted,
                             open_status, formatted);
  }
  status = st;
  if (st != 0) {
    ERRNEW(filesvc::open_message(name, unit, st), 1, 1, "SOPSQ ");
    return;
  }
  // An existing file is rewound so that work starts at its beginning; the status is then that of
  // the rewind.
  if (plat::text_eq(open_status, "UNKNOWN") || plat::text_eq(open_status, "OLD")) {
    status = plat::io::rewind_unit(unit);
  }
}

void SCLFIL(std::string_view close_status, int unit, int& status) {
  status = 0;
  int st;
  const bool keep = plat::text_eq(close_status, "KEEP");
  const bool del = plat::text_eq(close_status, "DELETE");
  // The name is asked for before the close: afterwards the unit is gone.
  const std::string connected = plat::io::file_name(unit);
  // With an unknown close status the unit is not closed and the error is reported.
  if (!keep && !del) {
    st = plat::io::kBadSpecifier;
  } else {
    st = plat::io::close_unit(unit, del);
  }
  status = st;
  if (st != 0) ERRNEW(filesvc::close_message(connected, unit, st), 1, 1, "SCLFIL");
}

void SFLXST(CTextVec1 names, int count, int& exists, int& status) {
  exists = 0;
  status = 0;
  const std::int64_t n = std::min<std::int64_t>(count, names.size());
  LoopGuard guard("SFLXST");
  // Stops at the first name that exists or at the first enquiry that fails; blank names are
  // skipped.
  for (std::int64_t k = 1; k <= n && exists == 0 && status == 0; ++k) {
    guard.pass();
    const std::string name = field(names.view(k), kEnquiryField);
    if (plat::is_blank(name)) continue;
    bool ex = false;
    status = plat::io::inquire_exists(name, ex);
    exists = ex ? 1 : 0;
  }
}

void SMODCH(std::string_view model_name, int& exists, int& status) {
  exists = 0;
  status = 0;
  plat::Text<32> name;
  int st = 0;
  // Status 1 whenever the name cannot be built, whatever SFLNAM's status was.
  SFLNAM(model_name, 1, TextVec1(name.data(), 1, name.size()), st);
  if (st != 0) {
    status = 1;
    return;
  }
  SFLXST(CTextVec1(name.data(), 1, name.size()), 1, exists, status);
}

void SOPEXT(std::string_view model_name, int unit, int& status) {
  status = 0;
  plat::Text<30> name;
  int st = 0;
  SFLNAM(model_name, 1, TextVec1(name.data(), 1, name.size()), st);
  if (st != 0) {
    // A name that cannot be built gives -1, apart from the statuses SOPSQ returns.
    status = -1;
    return;
  }
  SOPSQ(name, "UNFORMATTED", "OLD", unit, status);
}

// Returns the platform's flush status for the unit.
int EFLUSH(int unit) { return plat::io::flush_unit(unit); }

void SFLDEP(std::string_view source, plat::TextRef target) {
  // A target of no length is left as it is.
  if (target.size() == 0) return;
  target = source;
}
