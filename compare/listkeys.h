// LooseKeys: the loose key (text/loosekey.h) of every entry of a list,
// in the list's order, made on several threads for a large list.
#pragma once

#include <string>
#include <vector>

#include "listfile/entrylist.h"

namespace tunevault {

std::vector<std::string> LooseKeys(const EntryList& list);

}  // namespace tunevault
