// The front of a declaration: the function qualifiers, the storage-class and
// memory-class words and the type (a type specifier or a typedef name), read
// into the declaration's state before the declarator list is handed on.
#pragma once

#include <cstdint>

// Storage-class codes of a declaration; the declared symbols take them as
// their kind.
enum StorageClass : int16_t {
    kStorageLocalDefault = 0,   // a local without storage word
    kStorageFileDefault = 1,    // a file-level definition without storage word
    kStorageAuto = 2,
    kStorageLocalStatic = 3,
    kStorageRegister = 4,
    kStorageLocalTypedef = 6,
    kStorageTypedef = 7,
    kStorageExtern = 252,
    kStorageFileStatic = 254,
};

// At file level (topLevel 1): one declaration or function definition; 1 when
// it was processed, 0 when the text is no declaration (the caller reports
// it). Inside a function (0): the declarations at the top of the body, up to
// the first statement (the cursor left on it); 1 when at least one was read.
int16_t parseDeclaration(int16_t topLevel);

// A typedef name at the cursor: its type, with its modifier and symbol put
// into the declarator record; else 0, the cursor where it was and no
// typedef symbol.
int16_t readTypedefType();
