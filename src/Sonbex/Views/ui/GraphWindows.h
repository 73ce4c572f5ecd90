#pragma once
// The three graph windows: FreqGraph (kind 2045), ImpedanceGraph (2046) and
// YMeasGraph (2044), each a GraphWindow over its model.
// Threads: the GUI thread only.

#include "Sonbex/PostProcessing/PirTools.h"
#include "Sonbex/PostProcessing/TailCorrection.h"
#include "Sonbex/Views/FreqGraphModel.h"
#include "Sonbex/Views/ImpedanceGraphModel.h"
#include "Sonbex/Views/MeasGraphModel.h"
#include "Sonbex/Views/ui/GraphWindow.h"

class QComboBox;
class QPushButton;

namespace sonbex::views {

class FreqGraph : public GraphWindow {
    Q_OBJECT
public:
    explicit FreqGraph(Services services, QWidget* parent = nullptr);
    ~FreqGraph() override;
    int KindId() const override;
    FreqGraphModel& GraphModel() { return model_; }
    ywin::IGraphWnd& Model() override { return model_; }

    std::unique_ptr<QMenu> BuildContextMenu() override;
    bool RunCommand(int id) override;
    bool ZoomTo(const ywin::YRect& rect) override;
    std::vector<std::string> ReadoutAt(QPoint p) const override;
    std::string Caption() const override { return model_.Caption(); }
    void SaveOptions() override;
    void UndoLast() override;
    bool LoadFile(const std::string& path, bool append) override;
    void DocumentChanged() override;

    // "Convert to Impulse Response" of the only set, into an impulse window.
    void ConvertToImpulse();
    // Invert, tail correction or rescale of the chosen set.
    bool RunSetCommand(int id);
    // "&Select visible curve(s)" and "Close curve(s)": the choice of sets.
    void ChooseVisible();
    void ChooseToClose();
    // Closes the sets, asking first whether an unsaved one is to be saved; a
    // set whose save failed or was cancelled stays.
    void CloseCurves(const std::vector<std::size_t>& which);
    void OpenAppearance();
    // The curve families' colour tables changed: the sets take them again.
    void ApplyColours();

    // Smoothing and normalising of the chosen sets: the set choice (with
    // more than one set), then the dialog; applied when it is accepted.
    void StartSmooth();
    void StartNormalize();

private:
    void ApplyToChosen(std::function<void(const std::vector<std::size_t>&)> step, bool smoothing);
    // The set a single-set command works on; none when the choice was cancelled.
    std::optional<std::size_t> ChosenSet();
    bool SaveSetBeforeClosing(std::size_t index);

    FreqGraphModel model_;
};

class ImpedanceGraph : public GraphWindow {
    Q_OBJECT
public:
    explicit ImpedanceGraph(Services services, QWidget* parent = nullptr);
    ~ImpedanceGraph() override;
    int KindId() const override;
    ImpedanceGraphModel& GraphModel() { return model_; }
    ywin::IGraphWnd& Model() override { return model_; }

    std::unique_ptr<QMenu> BuildContextMenu() override;
    bool RunCommand(int id) override;
    bool ZoomTo(const ywin::YRect& rect) override;
    std::vector<std::string> ReadoutAt(QPoint p) const override;
    std::string Caption() const override { return model_.Caption(); }
    void SaveOptions() override;
    bool CanUndo() const override { return undo_.Depth() > 0; }
    void UndoLast() override;

    // "&Smooth Curve(s)": the smoothing dialog, applied when it is accepted.
    void StartSmooth();
    void OpenAppearance();

protected:
    void DataReplaced() override { undo_ = {}; }

    // "Thiele-Small Parameters" on the window's set; a measurement that asks
    // for them gets the command once its set is taken.
    void StartThieleSmall();
    bool TakeResult(const shell::ResultDelivery& delivery, shell::RouteAction action) override;

private:
    ImpedanceGraphModel model_;
    postprocessing::ImpedanceUndo undo_;
};

class YMeasGraph : public GraphWindow {
    Q_OBJECT
public:
    explicit YMeasGraph(Services services, QWidget* parent = nullptr);
    ~YMeasGraph() override;
    int KindId() const override;
    MeasGraphModel& GraphModel() { return model_; }
    ywin::IGraphWnd& Model() override { return model_; }
    QComboBox* ViewSelector() const { return views_; }
    // Shows a response that is not saved yet (a converted curve).
    void ShowRecord(const curves::ImpulseRecord& record);

    std::unique_ptr<QMenu> BuildContextMenu() override;
    bool RunCommand(int id) override;
    bool ZoomTo(const ywin::YRect& rect) override;
    std::vector<std::string> ReadoutAt(QPoint p) const override;
    std::string Caption() const override { return model_.Caption(); }
    void SaveOptions() override;
    bool LoadFile(const std::string& path, bool append) override;
    bool CanUndo() const override { return undo_.Depth() > 0; }
    void UndoLast() override;
    void OpenAppearance();
    // The panel's quick buttons beside the view selector.
    QPushButton* FftButton() const { return fft_; }
    QPushButton* CsdButton() const { return csd_; }

protected:
    bool BeginDrag(QPoint p) override;
    void DragTo(QPoint p) override;
    void EndDrag() override { marker_ = Marker::None; }
    void DataReplaced() override { undo_ = {}; }

private:
    void UpdatePanel();

    MeasGraphModel model_;
    postprocessing::ImpulseUndo undo_;
    QComboBox* views_ = nullptr;
    QPushButton* fft_ = nullptr;
    QPushButton* csd_ = nullptr;
    Marker marker_ = Marker::None;
};

}  // namespace sonbex::views
