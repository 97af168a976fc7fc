#pragma once

// The bands of banded reports: horizontal strips that hold elements.

#include "report/KwRControl.h"

namespace kw {

// A band: a horizontal strip of the report that holds elements.
class TKwRBand : public TKwRControl {
    Q_OBJECT
    Q_PROPERTY(kw::TDataSet* Dataset READ Dataset WRITE SetDataset)
    Q_PROPERTY(bool IsGroup READ IsGroup)
    Q_PROPERTY(int LinkedBand READ LinkedBand WRITE SetLinkedBand)
    Q_PROPERTY(kw::KwR::TBandType BandType READ BandType WRITE SetBandType)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool NewPage READ NewPage WRITE SetNewPage)
    Q_PROPERTY(bool ReprintHeader READ ReprintHeader WRITE SetReprintHeader)
    Q_PROPERTY(double LessThan READ LessThan WRITE SetLessThan)
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
public:
    explicit TKwRBand(TComponent* AOwner = nullptr);
    ~TKwRBand() override;

    // The band's own data set; the report's when it has none.
    TDataSet* Dataset() const;
    // Setting the report's data set clears the band's own.
    void SetDataset(TDataSet* Value);
    TDataSet* OwnDataset() const { return m_dataset; }
    bool IsGroup() const { return m_bandType == KwR::btGroupHeader || m_bandType == btGroupFooter; }
    int LinkedBand() const { return m_linkedBand; }
    void SetLinkedBand(int Value) { m_linkedBand = Value; }
    TBandType BandType() const { return m_bandType; }
    // Re-sorts the report's band list unless the report is being read.
    void SetBandType(TBandType Value);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool Value) { m_stretch = Value; }
    bool NewPage() const { return m_newPage; }
    void SetNewPage(bool Value) { m_newPage = Value; }
    bool ReprintHeader() const { return m_reprintHeader; }
    void SetReprintHeader(bool Value) { m_reprintHeader = Value; }
    double LessThan() const { return m_lessThan; }
    void SetLessThan(double Value) { m_lessThan = Value; }
    QString Expression() const { return m_expression; }
    void SetExpression(const QString& Value) { m_expression = Value; }

    // The elements, in creation order (also the order of printing and streaming).
    const std::vector<TKwRControl*>& Controls() const { return m_controls; }
    int ControlCount() const { return int(m_controls.size()); }
    TKwRControl* Control(int Index) const;
    // Creates an element of that class on the band with a unique display name; returns its
    // index in Controls.
    int AddControl(const TPersistentClass& ControlClass);
    template <class T>
    T* AddControl() {
        return static_cast<T*>(Control(AddControl(classOf<T>())));
    }
    void ClearControls();
    // Moves the element at From to position To of Controls (the print order).
    void MoveControl(int From, int To);

    // Paints the band, then (through OnDesignPaint) what a design surface adds, then the
    // elements.
    void Paint(TCanvas* Canvas) override;
    // Called by Paint between the band's face and its elements, with the client rectangle
    // less 2 pixels at the top and 1 at the bottom (the designer draws its grid there).
    std::function<void(TKwRBand* Sender, TCanvas* Canvas, const QRect& Rect)> OnDesignPaint;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }
    TComponent* GetChildParent() override { return this; }
    void ReadState(TReader* Reader) override;

private:
    friend class TKwRControl;
    friend class TKwReport;
    QPointer<TDataSet> m_dataset;
    int m_linkedBand = 0;
    TBandType m_bandType = KwR::btNone;
    bool m_stretch = false;
    bool m_newPage = false;
    bool m_reprintHeader = false;
    double m_lessThan = 0;
    QString m_expression;
    ExpressionCache m_parsed; // of the group expression
    std::vector<TKwRControl*> m_controls;
    TKwReport* m_ownerReport = nullptr; // the report whose Bands list holds this band
};

} // namespace kw
