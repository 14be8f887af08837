/*
 * Converts plane points between EPSG:3120 and EPSG:2179 in both directions with a single PROJ
 * operation. The constructor opens a PROJ context and picks the operation from PROJ's candidates
 * by its datum step; if none fits it throws, so an existing object has an operation to use.
 * Forward and Inverse run that operation one way or the other through Apply. Failures are thrown
 * as std::runtime_error. PROJ objects must not be used by two threads at once, so although the
 * conversions are const, each thread needs an object of its own.
 */
#include "epsg_transformation.h"

#include <proj.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace transformacja {

namespace {

constexpr const char* SourceCrs = "EPSG:3120";  // Pulkovo 1942(58) / Poland zone I
constexpr const char* TargetCrs = "EPSG:2179";  // ETRF2000-PL / CS2000/24

// Reads the error state of ctx, so the context must still exist when this is called. The text is
// copied into the exception, which may therefore outlive the context.
[[noreturn]] void Fail(PJ_CONTEXT* ctx, const std::string& what) {
    const int err = proj_context_errno(ctx);
    std::string message = "PROJ: " + what;
    if (err != 0) message += std::string(": ") + proj_context_errno_string(ctx, err);
    throw std::runtime_error(message);
}

bool IsEpsg(const PJ* object, std::string_view code) {
    const char* auth = proj_get_id_auth_name(object, 0);
    const char* id = proj_get_id_code(object, 0);
    // An object without an identifier gives null pointers, so these are ruled out before strcmp.
    // The last comparison is of text, not of addresses, because code is a string_view.
    return auth != nullptr && id != nullptr && std::strcmp(auth, "EPSG") == 0 && id == code;
}

// True when op is a concatenated operation one of whose steps is EPSG:code.
bool HasStep(PJ_CONTEXT* ctx, const PJ* op, std::string_view code) {
    // An operation that is not concatenated counts as its own single step.
    if (proj_get_type(op) != PJ_TYPE_CONCATENATED_OPERATION) return IsEpsg(op, code);
    const int steps = proj_concatoperation_get_step_count(ctx, op);
    for (int i = 0; i < steps; ++i) {
        PJ* step = proj_concatoperation_get_step(ctx, op, i);
        // Worked out before the step is destroyed, since the identifiers belong to it.
        const bool found = step != nullptr && IsEpsg(step, code);
        proj_destroy(step);
        if (found) return true;
    }
    return false;
}

// Every candidate operation of the pair, ignoring PROJ's own ranking: the choice below
// is by the datum step alone, so it does not depend on which grids happen to be
// installed or on the network.
PJ* ChooseOperation(PJ_CONTEXT* ctx) {
    PJ* source = proj_create(ctx, SourceCrs);
    PJ* target = proj_create(ctx, TargetCrs);
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(ctx, nullptr);
    // Whichever of the three was created is released before Fail throws.
    if (source == nullptr || target == nullptr || factory == nullptr) {
        proj_destroy(source);
        proj_destroy(target);
        proj_operation_factory_context_destroy(factory);
        Fail(ctx, std::string("cannot create ") + SourceCrs + " or " + TargetCrs);
    }
    // Admits operations whose area of use merely overlaps that of the systems; PROJ's default asks
    // for containment and would drop some from the list.
    proj_operation_factory_context_set_spatial_criterion(ctx, factory,
                                                         PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    proj_operation_factory_context_set_grid_availability_use(ctx, factory,
                                                             PROJ_GRID_AVAILABILITY_IGNORED);
    PJ_OBJ_LIST* candidates = proj_create_operations(ctx, source, target, factory);
    proj_operation_factory_context_destroy(factory);
    proj_destroy(source);
    proj_destroy(target);
    if (candidates == nullptr) Fail(ctx, "no operation from EPSG:3120 to EPSG:2179");

    PJ* chosen = nullptr;
    const int count = proj_list_get_count(candidates);
    for (int i = 0; i < count && chosen == nullptr; ++i) {
        PJ* op = proj_list_get(ctx, candidates, i);
        // Both conditions must hold: a candidate with the right datum step is still passed over if
        // it uses a grid. The first match ends the loop.
        if (op != nullptr && HasStep(ctx, op, EpsgDatumStepCode) &&
            proj_coordoperation_get_grid_used_count(ctx, op) == 0) {
            chosen = op;
        } else {
            proj_destroy(op);
        }
    }
    // proj_list_get hands out an object of its own, so the chosen operation survives the list.
    proj_list_destroy(candidates);
    if (chosen == nullptr)
        Fail(ctx, std::string("no operation from EPSG:3120 to EPSG:2179 through EPSG:") +
                      EpsgDatumStepCode);
    return chosen;
}

}  // namespace

TEpsgTransformation::TEpsgTransformation() {
    context_ = proj_context_create();
    if (context_ == nullptr) throw std::runtime_error("PROJ: cannot create a context");
    // Set before any operation is created, so PROJ fetches nothing from the network.
    proj_context_set_enable_network(context_, 0);
    try {
        operation_ = ChooseOperation(context_);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the context has
        // to be released here.
        proj_context_destroy(context_);
        throw;
    }
    const char* name = proj_get_name(operation_);
    const char* pipeline = proj_as_proj_string(context_, operation_, PJ_PROJ_5, nullptr);
    // The strings belong to PROJ and are copied here. The accuracy has six decimals, as in
    // "1.000000 m", and PROJ gives -1 when it is unknown.
    description_ = std::string(name != nullptr ? name : "?") + "; accuracy " +
                   std::to_string(proj_coordoperation_get_accuracy(context_, operation_)) +
                   " m; " + (pipeline != nullptr ? pipeline : "?");
}

TEpsgTransformation::~TEpsgTransformation() {
    // The operation was created in the context, so it goes first.
    proj_destroy(operation_);
    proj_context_destroy(context_);
}

TPlanePoint TEpsgTransformation::Forward(TPlanePoint p1965) const { return Apply(p1965, PJ_FWD); }

TPlanePoint TEpsgTransformation::Inverse(TPlanePoint p2000) const { return Apply(p2000, PJ_INV); }

TPlanePoint TEpsgTransformation::Apply(TPlanePoint p, int direction) const {
    // The operation keeps the axis order of both systems, northing first, so the
    // coordinates go in and come out as (x, y) without a swap.
    PJ_COORD c = proj_coord(p.X, p.Y, 0.0, 0.0);
    // The error number stays on the operation until it is reset; without this, one bad point would
    // make every later one fail.
    proj_errno_reset(operation_);
    const PJ_COORD r = proj_trans(operation_, static_cast<PJ_DIRECTION>(direction), c);
    // PROJ marks a failed point with infinite coordinates, so the values are checked as well as
    // the error number.
    if (proj_errno(operation_) != 0 || !std::isfinite(r.xy.x) || !std::isfinite(r.xy.y))
        Fail(context_, "cannot transform (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")");
    return {r.xy.x, r.xy.y};
}

}  // namespace transformacja
