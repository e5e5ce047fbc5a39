// Slot 21: the appearance of a signed field, and the form XObject helpers.
#ifndef MORVANE_PLUGIN_APPEARANCE_H
#define MORVANE_PLUGIN_APPEARANCE_H

#include "host_interface.h"
#include "sig_engine.h"

namespace morvane::pdf {

std::int32_t CreateSignatureAppearance(SigEngineRef engine, CosObj *out, AppearanceRequest *request,
                                       std::int32_t value);

// The field's content stream made from `engine`'s capture, composed by the
// host into an appearance object.
CosObj BuildSignatureXObject(HostCosDoc doc, CosObj field, const FixedRect &box, SigEngine *engine);
// Completes the form dictionary of a stream object (on a copy unless
// in_place). A null object is answered unchanged.
CosObj MakeFormXObject(CosObj obj, const FixedMatrix *source, const FixedRect *box, bool in_place);
// [left bottom right top] of fixed numbers under `key`.
void PutBBoxArray(HostCosDoc doc, CosObj dict, HostAtom key, const FixedRect *rect);
// [a b c d h v] of fixed numbers under `key`.
void PutMatrixArray(HostCosDoc doc, CosObj dict, HostAtom key, const FixedMatrix *matrix);
// The six numbers under `key`, or the identity when that is no array.
void GetMatrixArray(CosObj dict, HostAtom key, FixedMatrix *out);

FixedRect make_fixed_rect(Fixed left, Fixed top, Fixed right, Fixed bottom);
void init_fixed_matrix(FixedMatrix *m, Fixed a, Fixed b, Fixed c, Fixed d, Fixed h, Fixed v);

}  // namespace morvane::pdf

#endif
