/*
 * Registers the row component; its methods are inline in the header.
 */
#include "ui/row_with_pay_button.h"

namespace shopvale {

SV_REGISTER_COMPONENT(RowWithPayButton);

}  // namespace shopvale
