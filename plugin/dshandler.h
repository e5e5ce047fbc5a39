// The signature handler "Morvane.Kestrune": its record, registration and
// the helpers its callbacks share.
#ifndef MORVANE_PLUGIN_DSHANDLER_H
#define MORVANE_PLUGIN_DSHANDLER_H

#include "host_interface.h"
#include "sig_engine.h"

namespace morvane::pdf {

bool RegisterSigHandler();
void UnregisterSigHandler();

SigHandlerRecord &handler_record();
bool handler_is_init();
bool handler_is_registered();
HostAtom handler_atom();

// The given engine, else the record's engine, else null.
SigEngine *engine_or_record(SigEngineRef engine);

void SetEngineError(SigEngine *engine, HostText text);
// Stores the handler's failure text in the engine; never raises.
void store_callback_failure(SigEngine *engine) noexcept;
// "Error at File: <this source> , Line: __LINE__"
const char *handler_error_text();

}  // namespace morvane::pdf

#endif
