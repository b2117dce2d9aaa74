// DecodeListText: a list's bytes as the reader cuts them.
//
// Editors and other programs save text with a byte-order mark, or as UTF-16
// (what Windows Notepad calls "Unicode"). A UTF-8 byte-order mark at the
// start is skipped; text that starts with a UTF-16 byte-order mark, little
// or big endian, is converted to UTF-8, a unit that is no character (a lone
// surrogate, an odd last byte) becoming U+FFFD, unless `readsAsItStands`
// says its bytes make a list already: a list of single-byte names may
// begin with an artist whose first two letters are the mark's bytes
// ("\xFF\xFE" is "ÿþ" in Latin-1). Any other text is taken as it stands:
// it may be in any single-byte code page, or not text at all.
#pragma once

#include <functional>
#include <string_view>

#include "base/bytebuffer.h"

namespace tunevault {

// The text to read: a part of `bytes`, or the converted text, which is then
// kept in `converted`. Throws std::bad_alloc when memory runs out.
std::string_view DecodeListText(std::string_view bytes, ByteBuffer& converted,
                                const std::function<bool(std::string_view)>& readsAsItStands);

}  // namespace tunevault
