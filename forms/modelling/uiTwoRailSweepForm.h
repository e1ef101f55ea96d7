#pragma once
// uiTwoRailSweepForm: the two-rail sweep form of the modelling toolbox (template 969). The
// selected vectors are taken in pairs, first and second rail; each pair is swept on its own
// between its rails with the cross sections placed on it (or, when a pair has none, the one
// section vector selected), and all results go into one shape grid that becomes part of the
// component being edited. The profile always stretches across the gap between the rails; with
// scale with width its heights grow with the gap too, and a pair of closed rails can have the
// inside of its inner rail filled flat.
//
// A build writes into a scratch grid and takes it as the shape only when every pair swept: a
// failure leaves the shape and preview that were there.

#include "forms/modelling/uiSweepFormBase.h"

class cmMeshModel;
class utProgressBar;

class uiTwoRailSweepForm : public uiSweepFormBase {
public:
    enum TwoRailControl : int {
        OptionFrame = 2215,
        OptionLabel = 2144,
        ScaleWithWidth = 1000,
        FillCentre = 1993,
    };
    static constexpr int kTemplateId = 969;
    static constexpr int kUndoName = 956;
    static constexpr unsigned TextNoRails = 951;
    static constexpr unsigned TextNoSection = 933;
    static utDialogTemplate Template();

    explicit uiTwoRailSweepForm(KorvaneCadDoc* document);
    ~uiTwoRailSweepForm() override;

    void DoDataExchange(utDataExchange& dx) override;
    void LoadSettings() override;
    void SaveSettings() override;
    bool BuildShape(int mode) override;
    void EnableModeControls(bool enable) override;
    bool IsSectionReady() override;

    // Scale with width off and some pair of two closed rails.
    bool FillCentreAvailable() const;
    bool GetScaleWithWidth() const { return m_scaleWithWidth; }
    bool GetFillCentre() const { return m_fillCentre; }

private:
    bool BuildTwoRailSweeps(cmMeshModel& grid, double cell, utProgressBar* progress);

    bool m_scaleWithWidth = true;
    bool m_fillCentre = false;
};
