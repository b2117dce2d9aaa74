// The style and the script that every page (page/htmlpage.h) carries in
// itself.
//
// The style lays the tables out for the screen and for paper: printed, the
// controls are left out and each table's header repeats on every sheet.
//
// The script makes each table's rows from the data that follows the table
// (a JSON array of rows, each an array of cells: the text shown, or the
// text and the value it sorts by), only those in view, so that a page of
// a hundred thousand rows opens at once; printing makes every row shown.
// It sorts a table by the column whose title is clicked (again,
// the other way round; numbers as numbers, texts without regard to case,
// ties in the page's order) and narrows every table to the rows whose
// artist or song holds each word of the find box, folded as the window's
// find folds them: compatibility decomposition, lower case, accents on
// Latin, Greek and Cyrillic letters dropped, the Latin letters that do not
// decompose spelled out (æ = ae, ø = o, ß = ss, ...), "&" and "+" as
// "and", and the spaces and punctuation between a text's words not
// counting ("ac dc", "acdc" and "AC/DC" find each other). Every text goes
// into the page as the text of a cell, never as markup.
#pragma once

namespace tunevault {

extern const char kPageStyle[];
extern const char kPageScript[];

}  // namespace tunevault
