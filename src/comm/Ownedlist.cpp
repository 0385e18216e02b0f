/*
 * Raises the index error shared by all instantiations of the list template.
 */
#include "comm/Ownedlist.h"

void ThrowListIndexError(int index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}
