#pragma once
// The dialogs of the curve calculators: "Add 2 Curves" ... "Divide 2
// Curves", "Average two or more curves", "Merge Curves", "Create and
// Inverted Curve", "Rescale" and "Add/Subtract amount". Each lists or edits
// what it is given and, on OK, checks the entries (keeping the dialog open
// with the message when one is wrong) and computes its result; the caller
// takes the result and delivers it.
// Threads: the GUI thread only.

#include "Platform/IPrompt.h"
#include "Sonbex/Curves/YFreqGraphCurve.h"
#include "Sonbex/PostProcessing/CurveCalc.h"
#include "YWin/YDial.h"

#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace sonbex::postprocessing {

// A curve set of an open frequency graph, as the lists show it.
struct ListedSet {
    int window = 0;  // 1-based
    int index = 0;   // 1-based within its window
    const curves::YFreqGraphCurve* set = nullptr;
};
// "%2d:%d: \t%s" (list boxes) or " %2d:%d: %s" (the merge dialog's combo boxes).
std::string ListedSetLine(const ListedSet& s, bool combo);

inline constexpr int kIdCalcList1 = 1201, kIdCalcList2 = 1202, kIdCalcTitle = 1203, kIdCalcComplex = 1204,
                     kIdCalcHelpNote = 1205;
inline constexpr int kIdMergeCurve = 1210;    // + row (0..3)
inline constexpr int kIdMergeNear = 1220;     // + row
inline constexpr int kIdMergeReverse = 1230;  // + row
inline constexpr int kIdMergeHalf = 1240;     // + row
inline constexpr int kIdMergeValue = 1250;    // + row
inline constexpr int kIdMergeLabel = 1260;    // + row
inline constexpr int kIdMergeSplice = 1270, kIdMergeSmooth = 1271, kIdMergeButton = 1272;
inline constexpr int kIdInvertFrequency = 1280;
inline constexpr int kIdRescaleStart = 1290, kIdRescaleStop = 1291, kIdRescalePpo = 1292;
inline constexpr int kIdAmountValue = 1295, kIdAmountLabel = 1296;

// Help topics of the four operations (1710 ...) and of the average.
inline constexpr int kCurveCalcHelpTopic = 1710;
inline constexpr int kAveCurvesHelpTopic = 1750;

// The registry section and value of the inversion's centre frequency.
inline constexpr const char* kInvertSection = "Invert Curve";
inline constexpr const char* kInvertFrequencyValue = "Frequency";

class CurveCalcDialog : public ywin::YDial {
    Q_OBJECT
public:
    CurveCalcDialog(CurveOperation op, std::vector<ListedSet> sets, platform::IPrompt& prompt,
                    QWidget* parent = nullptr);
    // Checks the selection and computes; false (dialog open) when refused.
    bool Accept();
    const CalcResult& Output() const { return result_; }
    std::string ResultTitle() const;

private:
    CurveOperation op_;
    std::vector<ListedSet> sets_;
    platform::IPrompt& prompt_;
    QListWidget* first_ = nullptr;
    QListWidget* second_ = nullptr;
    CalcResult result_;
};

class AveCurvesDialog : public ywin::YDial {
    Q_OBJECT
public:
    AveCurvesDialog(std::vector<ListedSet> sets, platform::IPrompt& prompt, QWidget* parent = nullptr);
    bool Accept();
    const CalcResult& Output() const { return result_; }
    std::string ResultTitle() const;

private:
    std::vector<ListedSet> sets_;
    platform::IPrompt& prompt_;
    QListWidget* list_ = nullptr;
    CalcResult result_;
};

class MergeCurvesDialog : public ywin::YDial {
    Q_OBJECT
public:
    static constexpr int kRows = 4;
    MergeCurvesDialog(std::vector<ListedSet> sets, platform::IPrompt& prompt, double speedOfSound,
                      QWidget* parent = nullptr);
    // "&Merge": checks the rows in order and computes.
    bool Accept();
    // The labels follow "Near field"; the splice fields follow the choice.
    void UpdateRows();
    bool SpliceMode() const;
    const CalcResult& Output() const { return result_; }
    std::string ResultTitle() const;

private:
    std::vector<ListedSet> sets_;
    platform::IPrompt& prompt_;
    double speedOfSound_;
    CalcResult result_;
};

class InvertCurveDialog : public ywin::YDial {
    Q_OBJECT
public:
    // `remembered`: the centre frequency used last (none: not kept).
    InvertCurveDialog(const curves::YFreqGraphCurve& set, std::optional<double> remembered,
                      platform::IPrompt& prompt, QWidget* parent = nullptr);
    bool Accept();
    const CalcResult& Output() const { return result_; }
    double Centre() const { return centre_; }
    std::string ResultTitle() const;

private:
    const curves::YFreqGraphCurve& set_;
    platform::IPrompt& prompt_;
    CalcResult result_;
    double centre_ = 0.0;
};

class NewResolutionDialog : public ywin::YDial {
    Q_OBJECT
public:
    NewResolutionDialog(const curves::YFreqGraphCurve& set, platform::IPrompt& prompt,
                        QWidget* parent = nullptr);
    // Any axis (an impedance set's); `frequency` must outlive the dialog.
    NewResolutionDialog(const YDoubleVec& frequency, int pointsPerOctave, platform::IPrompt& prompt,
                        QWidget* parent = nullptr);
    // Checks the fields; a wrong one is restored and focused, the dialog stays open.
    bool Accept();
    const Resolution& Chosen() const { return chosen_; }

private:
    const YDoubleVec& frequency_;
    platform::IPrompt& prompt_;
    Resolution chosen_;
};

class AddSubtractDialog : public ywin::YDial {
    Q_OBJECT
public:
    enum class Mode { Add, Subtract, Set };
    AddSubtractDialog(Mode mode, double initial, QWidget* parent = nullptr);
    bool Accept();
    double Amount() const { return amount_; }

private:
    double amount_ = 0.0;
};

}  // namespace sonbex::postprocessing
