#pragma once

// The program's string table: every text shown to the operator by its numeric
// id, in one table the whole program reads. Message texts keep the wording of
// the English (United States) table exactly, odd characters included.

struct StringTableEntry {
    int id;
    const char* text;
};

// The text of id, or nullptr when the table holds no such id.
const char* FindString(int id);
// The text of id, or "" when the table holds no such id.
const char* LoadString(int id);

// The rows, sorted by id (for checks of the table itself).
const StringTableEntry* StringTableRows();
int StringTableRowCount();
