// The VariantF17M3 bank kinds: the descriptor rows and the SEL rows in one
// index, so that a report finds its kind's rows of both tables by one search.
#pragma once

#include "translate/mca_bank_row_index.h"
#include "translate/mca_f17m3_descriptor.h"
#include "translate/mca_f17m3_sel_record.h"

namespace VariantF17M3 {

inline constexpr auto BankKinds = McaRowIndexOf<DescriptorRows, SelRows>();
// Table numbers of BankKinds.
inline constexpr UINTN DescriptorTable = 0;
inline constexpr UINTN SelTable = 1;
static_assert(McaRowIndexAgrees<DescriptorTable, DescriptorRows>(BankKinds));
static_assert(McaRowIndexAgrees<SelTable, SelRows>(BankKinds));

}  // namespace VariantF17M3
