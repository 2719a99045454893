// The declarator record (see declarator_record.h).
#include "compcore/frontend/declarator_record.h"

DeclaratorRecord gDeclarator = {};
int16_t gLocalFrameSize = 0;
