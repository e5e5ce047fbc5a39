/* Compiled as C: the protocol header must stay plain C. */
#include "morvane/morvane-serial.h"
#include "morvane/morvane-trace.h"

int morvane_serial_header_compiles_as_c(void) {
    morvane_messages message = {0};
    morvane_serial_dispatch dispatch = {0};
    message.common.message_id = MORVANE_MESSAGE_PING;
    return sizeof(message) > 0 && sizeof(dispatch) > 0 && MORVANE_SERIAL_FIRST_SEQ == 10;
}
