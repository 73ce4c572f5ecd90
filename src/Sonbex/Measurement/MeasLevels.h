#pragma once
// The level side of a measurement run: the peak check of every recorded
// block, and the output level the run halves after an overload.
//   MixerLevels: the program's mixer (the card's output control, its level
//                presets and the "Level's" window's meters).
//   SoftwareLevels: no mixer: the engine scales the played samples by a
//                factor, and a block overloads by the mixer's own rule.
//
// Threads: the measurement thread (YMixer itself may be used from any).

#include "YWave/YLevelMath.h"

class YMixer;

namespace sonbex::measurement {

class IMeasLevels {
public:
    virtual ~IMeasLevels() = default;
    // Before a run: end a level test, select the lines, load the level
    // preset of the mode (impedance or acoustic).
    virtual void PrepareRun(bool /*impedance*/) {}
    // True when the block overloads the input.
    virtual bool CheckPeaks(const YBlockPeaks& peaks) = 0;
    // The output level (any unit; 0 means the card does not answer).
    virtual double OutputLevel() = 0;
    virtual bool SetOutputLevel(double level) = 0;
    // After a successful attenuation: keep the new level in the preset.
    virtual void SaveLevelPreset() {}
    // The factor the engine applies to the played samples itself.
    virtual double SoftwareGain() const { return 1.0; }
};

class SoftwareLevels : public IMeasLevels {
public:
    bool CheckPeaks(const YBlockPeaks& p) override {
        return YPeakLevel(p.maxA, p.minA, p.clippedA) > kOverloadDb ||
               YPeakLevel(p.maxB, p.minB, p.clippedB) > kOverloadDb;
    }
    double OutputLevel() override { return gain_; }
    bool SetOutputLevel(double level) override {
        gain_ = level;
        return true;
    }
    double SoftwareGain() const override { return gain_; }

private:
    double gain_ = 1.0;
};

class MixerLevels : public IMeasLevels {
public:
    explicit MixerLevels(YMixer& mixer) : mixer_(mixer) {}
    void PrepareRun(bool impedance) override;
    bool CheckPeaks(const YBlockPeaks& peaks) override;
    double OutputLevel() override;
    bool SetOutputLevel(double level) override;
    void SaveLevelPreset() override;

private:
    YMixer& mixer_;
    int mode_ = 0;
};

}  // namespace sonbex::measurement
