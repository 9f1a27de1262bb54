#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/InteractBase.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace ko {

class ParametersManagerBase;

// An interact that holds a list of interacts: drawing runs first to last, pointer events last to
// first until one handles them, and drags go to the interact whose click captured. Only enabled
// interacts take part.
class InteractsManager : public InteractBase {
public:
    InteractsManager() = default;

    // Appends interact; an empty pointer is left out.
    void AddInteract(OwningPtr<InteractBase> interact);
    std::size_t GetInteractCount() const { return mInteracts.size(); }
    // The list position of the interact whose click captured last; -1 for none.
    int32_t GetCapturedIndex() const { return mCapturedIndex; }

    void ResetState() override;
    bool IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const override;
    void Draw(InteractResult& result, const ParameterCurrentValueGetter& getter, const InteractDrawInfo& info,
              ui::Graphics& graphics) override;
    void OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                 const InteractEventInfo& info, int32_t clickCount) override;
    void OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& getter,
                     const ParameterValueSetter& setter, const InteractEventInfo& info) override;
    void OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& getter,
                     const ParameterValueSetter& setter, const InteractEventInfo& info) override;
    void OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                const InteractEventInfo& info) override;
    std::vector<int32_t> GetParameterIndices() const override;

    // The record of each interact, in list order; here copies of the one received.
    virtual std::vector<InteractDrawInfo> MakeDrawInfos(const ParameterCurrentValueGetter& getter,
                                                        const InteractDrawInfo& info);
    virtual std::vector<InteractEventInfo> MakeEventInfos(const ParameterCurrentValueGetter& getter,
                                                          const InteractEventInfo& info);

protected:
    // The dispatch loops over the interacts with one record each.
    void DrawLoop(InteractResult& result, const ParameterCurrentValueGetter& getter,
                  const std::vector<InteractDrawInfo>& infos, ui::Graphics& graphics);
    void ClickLoop(InteractResult& result, const ParameterCurrentValueGetter& getter,
                   const ParameterValueSetter& setter, const std::vector<InteractEventInfo>& infos,
                   int32_t clickCount);
    void MoveLoop(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                  const std::vector<InteractEventInfo>& infos, bool exit);
    void DragStep(InteractResult& result, const ParameterCurrentValueGetter& getter,
                  const ParameterValueSetter& setter, const std::vector<InteractEventInfo>& infos);

    const std::vector<OwningPtr<InteractBase>>& GetInteracts() const { return mInteracts; }

private:
    std::vector<OwningPtr<InteractBase>> mInteracts;
    int32_t mCapturedIndex = -1;
};

// Shows every parameter control of the effect as a vertical panel at the window's origin of the
// composition or layer window, controls stacked downward and disabled ones collapsed, while the
// same controls also receive the window's own events.
class OverlayComponentsManager : public InteractsManager {
public:
    // One component for each description with a host index and a control factory, in position
    // order.
    explicit OverlayComponentsManager(const ParametersManagerBase& manager);

    int32_t GetPanelWidth() const { return mPanelWidth; }

    void Draw(InteractResult& result, const ParameterCurrentValueGetter& getter, const InteractDrawInfo& info,
              ui::Graphics& graphics) override;
    void OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                 const InteractEventInfo& info, int32_t clickCount) override;
    void OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& getter,
                     const ParameterValueSetter& setter, const InteractEventInfo& info) override;
    void OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& getter,
                     const ParameterValueSetter& setter, const InteractEventInfo& info) override;
    void OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                const InteractEventInfo& info) override;

    // The stacked panel's records.
    std::vector<InteractDrawInfo> MakeDrawInfos(const ParameterCurrentValueGetter& getter,
                                                const InteractDrawInfo& info) override;
    std::vector<InteractEventInfo> MakeEventInfos(const ParameterCurrentValueGetter& getter,
                                                  const InteractEventInfo& info) override;

private:
    template <typename Info>
    std::vector<Info> StackedPanel(const ParameterCurrentValueGetter& getter, const Info& info);
    template <typename Info>
    std::vector<Info> CompositionRecords(const Info& info) const;
    void PointerEvent(InteractResult& result, const ParameterCurrentValueGetter& getter,
                      const ParameterValueSetter& setter, const InteractEventInfo& info, bool exit);

    int32_t mPanelWidth = 300;
    std::vector<int32_t> mComponentHeights;
    bool mCapturedInComposition = false;
};

// Appends to manager the parameters manager's extra interacts, then, with withParameterInteracts,
// one interact for each description with a host index whose control also draws on the composition.
void FillCompositionInteracts(InteractsManager& manager, const ParametersManagerBase& parameters,
                              bool withParameterInteracts);

// The no-argument factory of the overlay panel over parameters, which must outlive it.
std::function<OwningPtr<InteractBase>()> MakeOverlayComponentsFactory(const ParametersManagerBase& parameters);

} // namespace ko
