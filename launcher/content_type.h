// SPDX-License-Identifier: GPL-3.0-or-later
// Content-Type labels for answers from the asset tree.
#pragma once

#include <string_view>

// The type for a requested name, by the extension of its last element (from
// its last "." on, matched case-sensitively); empty when the table has none.
std::string_view content_type_for(std::string_view name);

// The type the HTTP layer gives a body that carries no type of its own,
// judged from its first bytes.
std::string_view sniff_content_type(std::string_view body);
