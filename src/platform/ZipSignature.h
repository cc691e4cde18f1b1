#pragma once

class QByteArray;
class QIODevice;

// A product file is a zip archive whose first three bytes read "QEL" instead of the zip signature;
// the fourth byte stays as the signature has it (4 for a local file header, 6 for an empty
// archive's end record, 8 for a spanned archive). The zip layer needs the signature back before it
// can read such a stream, and a stream leaves the program marked again.
//
// Both helpers work on the stream's first four bytes in place and leave its position at 0, also
// when reading or writing fails. A stream shorter than four bytes is left alone: nothing is
// compared or written that was not read.

// "PK" over the first two bytes and the fourth byte minus 1 over the third, unless the stream
// already starts with "PK".
void RestoreZipSignature(QIODevice& AStream);
// The same on bytes held in memory.
void RestoreZipSignature(QByteArray& ABytes);

// "QEL" over the first three bytes, unless they already read "QEL".
void MarkQelSignature(QIODevice& AStream);
