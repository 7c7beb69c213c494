// The modelling a form's table rests on, checked through the real driver
// (a unit test runs it over every form of both variants):
// - in every state, each copied byte follows its field as the table says,
//   and the packed byte is (high << shift | low) & 0xFF, whatever the other
//   fields hold; a state without a record keeps without one;
// - every answer holds for all it claims: the other raw values of its
//   enumerated values, other values of its copied fields, other readings of
//   its packed byte (the high field's lost bits, the low field's bits that
//   fall among the high field's), the samples of its pinned fields and of
//   every field it leaves open all give the same record.
#pragma once

#include <string>

#include "tools/elogdecode/form_lookup.h"

namespace elogdecode {

// Empty when the table is sound, else the first thing found wrong.
std::string CheckFormTable(const FormTable &table, Reencoder &encoder);

}  // namespace elogdecode
