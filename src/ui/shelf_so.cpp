#include "ui/shelf_so.h"

namespace shopvale {

SV_REGISTER_ASSET(ShelfSO);

}  // namespace shopvale
