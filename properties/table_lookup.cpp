#include "properties/table_lookup.h"

#include "core/diagnostics.h"
#include "modeldata/submodel_refs.h"
#include "platform/text.h"
#include "properties/library_constants.h"

void prop_range_warning(int node, std::string_view text, std::string_view routine, const OutOfRange& range) {
  // A warning repeated at every pass is counted without its message.
  if (seterx_without_box(2, 1, routine, node, &range)) return;
  plat::Text<prop_const::kTableMessageLength> msg(text);
  MESBLD(node, msg);
  SETERX(msg.view(), 2, 1, routine, node, &range);
}
