// Writing and reading a component stream of 1,000 components with ten properties each,
// against a QDataStream baseline that writes the same values without the property table.

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/PropertyTable.h"
#include "platform/classes/Stream.h"
#include "platform/core/Strings.h"

#include <QBuffer>
#include <QDataStream>

#include <benchmark/benchmark.h>

#include <memory>

namespace kw {

class TBenchFrame : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("type:Color", "TColor")
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("default:Width", "1")
public:
    int Color() const { return m_color; }
    void SetColor(int v) { m_color = v; }
    int Width() const { return m_width; }
    void SetWidth(int v) { m_width = v; }

private:
    int m_color = 0;
    int m_width = 1;
};

// An element-like component: position, size, text, alignment, flags and a frame.
class TBenchElement : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(kw::TBenchElement::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(kw::TBenchFrame* Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(kw::TComponent* DataSet READ DataSet WRITE SetDataSet)
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    explicit TBenchElement(TComponent* owner = nullptr) : TComponent(owner) {}
    int Left() const { return m_left; }
    void SetLeft(int v) { m_left = v; }
    int Top() const { return m_top; }
    void SetTop(int v) { m_top = v; }
    int Width() const { return m_width; }
    void SetWidth(int v) { m_width = v; }
    int Height() const { return m_height; }
    void SetHeight(int v) { m_height = v; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& v) { m_caption = v; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v) { m_alignment = v; }
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool v) { m_transparent = v; }
    double Ratio() const { return m_ratio; }
    void SetRatio(double v) { m_ratio = v; }
    TBenchFrame* Frame() const { return m_frame.get(); }
    void SetFrame(TBenchFrame* v) {
        m_frame->SetColor(v->Color());
        m_frame->SetWidth(v->Width());
    }
    TComponent* DataSet() const { return m_dataSet; }
    void SetDataSet(TComponent* v) { m_dataSet = v; }

    void GetChildren(const TGetChildProc& proc, TComponent*) override {
        for (int i = 0; i < ComponentCount(); ++i)
            proc(Components(i));
    }

private:
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    QString m_caption;
    TAlignment m_alignment = taLeftJustify;
    bool m_transparent = false;
    double m_ratio = 0;
    std::unique_ptr<TBenchFrame> m_frame = std::make_unique<TBenchFrame>();
    TComponent* m_dataSet = nullptr;
};

} // namespace kw

namespace {

constexpr int ComponentCount = 1000;

// A root with 1,000 elements, each referring to the first one.
std::unique_ptr<kw::TBenchElement> makeTree() {
    kw::RegisterClass<kw::TBenchElement>();
    auto root = std::make_unique<kw::TBenchElement>();
    root->SetName(QStringLiteral("Report1"));
    kw::TBenchElement* first = nullptr;
    for (int i = 0; i < ComponentCount; ++i) {
        auto* e = new kw::TBenchElement(root.get());
        e->SetName(QStringLiteral("Element%1").arg(i));
        e->SetLeft(i % 700);
        e->SetTop(i * 3);
        e->SetWidth(120 + i % 50);
        e->SetHeight(17);
        e->SetCaption(QStringLiteral("Customer name %1").arg(i));
        e->SetAlignment(kw::TBenchElement::TAlignment(i % 3));
        e->SetTransparent(i % 2);
        e->SetRatio(i * 0.25 + 0.125);
        e->Frame()->SetColor(i * 1000);
        e->Frame()->SetWidth(1 + i % 3);
        if (!first)
            first = e;
        e->SetDataSet(first);
    }
    return root;
}

void BM_WriteStream(benchmark::State& state) {
    auto root = makeTree();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = kw::WriteComponentToBytes(root.get());
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * ComponentCount);
    state.counters["us/component"] =
        benchmark::Counter(double(ComponentCount) * double(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteStream)->Unit(benchmark::kMillisecond);

void BM_ReadStream(benchmark::State& state) {
    auto root = makeTree();
    const QByteArray data = kw::WriteComponentToBytes(root.get());
    for (auto _ : state) {
        std::unique_ptr<kw::TComponent> copy(kw::ReadComponentFromBytes(data, nullptr));
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    state.SetItemsProcessed(state.iterations() * ComponentCount);
    state.counters["us/component"] =
        benchmark::Counter(double(ComponentCount) * double(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadStream)->Unit(benchmark::kMillisecond);

// The same values written by hand-written code, without names, tags or the meta-object
// system: the floor any generic property stream is measured against.
void BM_QDataStreamBaseline(benchmark::State& state) {
    auto root = makeTree();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        for (int i = 0; i < root->ComponentCount(); ++i) {
            auto* e = static_cast<kw::TBenchElement*>(root->Components(i));
            out << e->Name() << e->Left() << e->Top() << e->Width() << e->Height() << e->Caption()
                << int(e->Alignment()) << e->Transparent() << e->Ratio() << e->Frame()->Color()
                << e->Frame()->Width() << (e->DataSet() ? e->DataSet()->Name() : QString());
        }
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * ComponentCount);
}
BENCHMARK(BM_QDataStreamBaseline)->Unit(benchmark::kMillisecond);

} // namespace

#include "bench_classes.moc"
