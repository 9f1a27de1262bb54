/*
 * InteractsManager owns a list of interacts and fans each event out to them. For each call it
 * builds one area record per child, skipping disabled children. Draws run in list order, so later
 * children paint on top. Clicks and moves run in reverse, stopping at the first child that handles
 * them. A capturing click stores that child's index, and drags then go to that child alone until
 * ResetState. OverlayComponentsManager builds panel controls from parameter descriptions, stacks
 * them vertically, and passes events the panel leaves unhandled to the same interacts in the
 * composition area. FillCompositionInteracts and MakeOverlayComponentsFactory populate and create
 * managers.
 */
#include <PluginBase/Parameters/Custom/InteractsManager.h>

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <algorithm>
#include <utility>

namespace ko {
namespace {

constexpr int32_t kPanelArea = static_cast<int32_t>(InteractAreaKind::ControlArea);
constexpr int32_t kCompositionArea = static_cast<int32_t>(InteractAreaKind::Composition);

// The interacts paired with their records, taken before any of them is called.
template <typename Info>
std::vector<std::pair<InteractBase*, const Info*>> Snapshot(const std::vector<OwningPtr<InteractBase>>& interacts,
                                                           const std::vector<Info>& infos)
{
    std::vector<std::pair<InteractBase*, const Info*>> pairs;
    pairs.reserve(interacts.size());
    // Pairing stops at the shorter of the two lists, so a record list that does not match the
    // children in length cannot index past either one.
    for (std::size_t i = 0; i < interacts.size() && i < infos.size(); ++i) {
        pairs.emplace_back(interacts[i].get(), &infos[i]);
    }
    return pairs;
}

} // namespace

void InteractsManager::AddInteract(OwningPtr<InteractBase> interact)
{
    // Null interacts are dropped, so every stored pointer can be dereferenced by the loops and by
    // GetParameterIndices.
    if (interact) {
        mInteracts.push_back(std::move(interact));
    }
}

void InteractsManager::ResetState()
{
    // The index is checked against the list because it was stored by an earlier click.
    if (mCapturedIndex >= 0 && static_cast<std::size_t>(mCapturedIndex) < mInteracts.size()) {
        mInteracts[static_cast<std::size_t>(mCapturedIndex)]->ResetState();
    }
    mCapturedIndex = -1;
}

bool InteractsManager::IsEnabled(int32_t /*areaKind*/, const ParameterCurrentValueGetter& /*getter*/) const
{
    // The manager itself is never disabled; each child's own IsEnabled does the gating inside the
    // loops.
    return true;
}

std::vector<int32_t> InteractsManager::GetParameterIndices() const
{
    std::vector<int32_t> indices;
    for (const OwningPtr<InteractBase>& interact : mInteracts) {
        const std::vector<int32_t> own = interact->GetParameterIndices();
        indices.insert(indices.end(), own.begin(), own.end());
    }
    return indices;
}

std::vector<InteractDrawInfo> InteractsManager::MakeDrawInfos(const ParameterCurrentValueGetter& /*getter*/,
                                                              const InteractDrawInfo& info)
{
    // The base manager gives every child the caller's record unchanged.
    return std::vector<InteractDrawInfo>(mInteracts.size(), info);
}

std::vector<InteractEventInfo> InteractsManager::MakeEventInfos(const ParameterCurrentValueGetter& /*getter*/,
                                                                const InteractEventInfo& info)
{
    return std::vector<InteractEventInfo>(mInteracts.size(), info);
}

void InteractsManager::Draw(InteractResult& result, const ParameterCurrentValueGetter& getter,
                            const InteractDrawInfo& info, ui::Graphics& graphics)
{
    result.Clear();
    // DrawLoop never clears the result, so the overlay's Draw can add two passes into one result.
    DrawLoop(result, getter, MakeDrawInfos(getter, info), graphics);
}

void InteractsManager::OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter,
                               const ParameterValueSetter& setter, const InteractEventInfo& info, int32_t clickCount)
{
    ClickLoop(result, getter, setter, MakeEventInfos(getter, info), clickCount);
}

void InteractsManager::OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                   const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    MoveLoop(result, getter, setter, MakeEventInfos(getter, info), false);
}

void InteractsManager::OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                   const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    MoveLoop(result, getter, setter, MakeEventInfos(getter, info), true);
}

void InteractsManager::OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter,
                              const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    DragStep(result, getter, setter, MakeEventInfos(getter, info));
}

void InteractsManager::DrawLoop(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                const std::vector<InteractDrawInfo>& infos, ui::Graphics& graphics)
{
    // Forward order means that a child added later paints over one added earlier.
    for (const auto& [interact, info] : Snapshot(mInteracts, infos)) {
        if (!interact->IsEnabled(info->mAreaKind, getter)) {
            continue;
        }
        InteractResult own;
        interact->Draw(own, getter, *info, graphics);
        // Only the handled flag is collected from drawing; any other field a child sets during
        // Draw is dropped.
        result.mHandled = result.mHandled || own.mHandled;
    }
}

void InteractsManager::ClickLoop(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                 const ParameterValueSetter& setter, const std::vector<InteractEventInfo>& infos,
                                 int32_t clickCount)
{
    result.Clear();
    const auto pairs = Snapshot(mInteracts, infos);
    // Reverse order gives the topmost, last-drawn child the first chance at the click.
    for (auto i = static_cast<int32_t>(pairs.size()) - 1; i >= 0; --i) {
        const auto& [interact, info] = pairs[static_cast<std::size_t>(i)];
        if (!interact->IsEnabled(info->mAreaKind, getter)) {
            continue;
        }
        InteractResult own;
        interact->OnClick(own, getter, setter, *info, clickCount);
        // Children that change a parameter without handling the click still report it. For
        // children A, B and C, if C changes parameter 5 and B changes 7 and handles the click, the
        // result carries index 7.
        if (own.mParameterChanged) {
            result.mParameterChanged = true;
            result.mParameterIndex = own.mParameterIndex;
        }
        result.mRedraw = result.mRedraw || own.mRedraw;
        // The capture index is only set here and cleared by ResetState, so a click that captures
        // nothing leaves an earlier capture in place.
        if (own.mCapture) {
            result.mCapture = true;
            mCapturedIndex = i;
        }
        if (own.mHandled) {
            result.mHandled = true;
            return;
        }
    }
}

void InteractsManager::MoveLoop(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                const ParameterValueSetter& setter, const std::vector<InteractEventInfo>& infos,
                                bool exit)
{
    result.Clear();
    const auto pairs = Snapshot(mInteracts, infos);
    // Same top-down order as clicks, so hover follows the visual stacking.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        const auto& [interact, info] = *it;
        if (!interact->IsEnabled(info->mAreaKind, getter)) {
            continue;
        }
        InteractResult own;
        if (exit) {
            interact->OnMouseExit(own, getter, setter, *info);
        } else {
            interact->OnMouseMove(own, getter, setter, *info);
        }
        result.mRedraw = result.mRedraw || own.mRedraw;
        if (own.mHandled) {
            result.mHandled = true;
            return;
        }
    }
}

void InteractsManager::DragStep(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                const ParameterValueSetter& setter, const std::vector<InteractEventInfo>& infos)
{
    result.Clear();
    const auto pairs = Snapshot(mInteracts, infos);
    // With no captured child the result stays cleared and no child is called.
    if (mCapturedIndex < 0 || static_cast<std::size_t>(mCapturedIndex) >= pairs.size()) {
        return;
    }
    const auto& [interact, info] = pairs[static_cast<std::size_t>(mCapturedIndex)];
    if (interact->IsEnabled(info->mAreaKind, getter)) {
        // The captured child writes straight into the result, so its answer is the whole answer.
        interact->OnDrag(result, getter, setter, *info);
    }
}

OverlayComponentsManager::OverlayComponentsManager(const ParametersManagerBase& manager)
{
    for (const ParameterDescription& description : manager.GetDescriptions()) {
        // Parameters the host does not show, and those without a control object (text, whose
        // editor is its own), have no place in the panel.
        if (description.hostIndex == -1 || !description.interactInfo || !description.interactInfo->factory) {
            continue;
        }
        const ParameterInteractInfo& info = *description.interactInfo;
        // The factory receives the parameter's own index, which becomes that control's parameter
        // index.
        OwningPtr<InteractBase> interact = info.factory(description.index);
        if (!interact) {
            continue;
        }
        // The panel is as wide as its widest control. Heights are pushed only for interacts that
        // were actually added, so mComponentHeights[i] always belongs to child i, which
        // StackedPanel relies on.
        mPanelWidth = std::max(mPanelWidth, info.width);
        AddInteract(std::move(interact));
        mComponentHeights.push_back(info.height);
    }
}

// Discards the caller's position and stacks the controls from the top-left corner. Heights 20, 30
// and 40 with the second control hidden give tops 0, 20 and 20 and heights 20, 0 and 40. Hidden
// controls keep a zero-height record, so the indices stay aligned with the children.
template <typename Info>
std::vector<Info> OverlayComponentsManager::StackedPanel(const ParameterCurrentValueGetter& getter, const Info& info)
{
    std::vector<Info> infos;
    const auto& interacts = GetInteracts();
    infos.reserve(interacts.size());
    float top = 0.0f;
    for (std::size_t i = 0; i < interacts.size(); ++i) {
        Info component = info;
        component.mAreaKind = kPanelArea;
        component.mLeft = 0.0f;
        component.mTop = top;
        component.mWidth = static_cast<float>(mPanelWidth);
        component.mHeight =
            interacts[i]->IsEnabled(kPanelArea, getter) ? static_cast<float>(mComponentHeights[i]) : 0.0f;
        top += component.mHeight;
        infos.push_back(component);
    }
    return infos;
}

template <typename Info>
std::vector<Info> OverlayComponentsManager::CompositionRecords(const Info& info) const
{
    // Composition records keep the caller's geometry and only change the area kind, so composition
    // interacts see the full area.
    Info composition = info;
    composition.mAreaKind = kCompositionArea;
    return std::vector<Info>(GetInteracts().size(), composition);
}

std::vector<InteractDrawInfo> OverlayComponentsManager::MakeDrawInfos(const ParameterCurrentValueGetter& getter,
                                                                      const InteractDrawInfo& info)
{
    return StackedPanel(getter, info);
}

std::vector<InteractEventInfo> OverlayComponentsManager::MakeEventInfos(const ParameterCurrentValueGetter& getter,
                                                                        const InteractEventInfo& info)
{
    return StackedPanel(getter, info);
}

void OverlayComponentsManager::Draw(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                    const InteractDrawInfo& info, ui::Graphics& graphics)
{
    result.Clear();
    // The composition pass runs first, so the panel is drawn over it.
    DrawLoop(result, getter, CompositionRecords(info), graphics);
    DrawLoop(result, getter, MakeDrawInfos(getter, info), graphics);
}

void OverlayComponentsManager::OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                       const ParameterValueSetter& setter, const InteractEventInfo& info,
                                       int32_t clickCount)
{
    ClickLoop(result, getter, setter, MakeEventInfos(getter, info), clickCount);
    // Each click starts with the panel as the assumed capture owner; only a composition capture
    // further down changes that.
    mCapturedInComposition = false;
    // A click the panel handles or captures never reaches the composition.
    if (result.mHandled || result.mCapture) {
        return;
    }
    InteractResult composition;
    // A capture in this pass overwrites mCapturedIndex with an index into the same child list,
    // read against composition records.
    ClickLoop(composition, getter, setter, CompositionRecords(info), clickCount);
    if (composition.mParameterChanged) {
        result.mParameterChanged = true;
        result.mParameterIndex = composition.mParameterIndex;
    }
    // The panel pass handled nothing, so the composition's flag is the whole answer; capture is
    // taken from it in the same way.
    result.mHandled = composition.mHandled;
    result.mRedraw = result.mRedraw || composition.mRedraw;
    result.mCapture = composition.mCapture;
    mCapturedInComposition = composition.mCapture;
}

void OverlayComponentsManager::OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                      const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    // The captured child is the same list entry either way; the flag only decides whether it gets
    // composition or panel geometry.
    DragStep(result, getter, setter, mCapturedInComposition ? CompositionRecords(info) : MakeEventInfos(getter, info));
}

void OverlayComponentsManager::OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                           const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    PointerEvent(result, getter, setter, info, false);
}

void OverlayComponentsManager::OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                           const ParameterValueSetter& setter, const InteractEventInfo& info)
{
    PointerEvent(result, getter, setter, info, true);
}

void OverlayComponentsManager::PointerEvent(InteractResult& result, const ParameterCurrentValueGetter& getter,
                                            const ParameterValueSetter& setter, const InteractEventInfo& info,
                                            bool exit)
{
    // As with clicks, the panel is tried first and the composition only when the panel does not
    // handle the event.
    MoveLoop(result, getter, setter, MakeEventInfos(getter, info), exit);
    if (result.mHandled) {
        return;
    }
    InteractResult composition;
    MoveLoop(composition, getter, setter, CompositionRecords(info), exit);
    result.mHandled = composition.mHandled;
    result.mRedraw = result.mRedraw || composition.mRedraw;
}

void FillCompositionInteracts(InteractsManager& manager, const ParametersManagerBase& parameters,
                              bool withParameterInteracts)
{
    // Overlay factories are added first, so they draw beneath parameter interacts and are tried
    // last for events. A null result is dropped by AddInteract.
    for (const auto& factory : parameters.GetOverlayInteractFactories()) {
        manager.AddInteract(factory());
    }
    if (!withParameterInteracts) {
        return;
    }
    for (const ParameterDescription& description : parameters.GetDescriptions()) {
        const auto& info = description.interactInfo;
        // Only shown parameters whose info sets drawsOnComposition are added; image interacts set
        // it to false.
        if (description.hostIndex != -1 && info && info->drawsOnComposition && info->factory) {
            manager.AddInteract(info->factory(description.index));
        }
    }
}

std::function<OwningPtr<InteractBase>()> MakeOverlayComponentsFactory(const ParametersManagerBase& parameters)
{
    // parameters is captured by reference, so it must outlive the returned function. Each call
    // builds a fresh OverlayComponentsManager from the current descriptions.
    return [&parameters] { return MakeOwningAs<InteractBase, OverlayComponentsManager>(parameters); };
}

} // namespace ko
