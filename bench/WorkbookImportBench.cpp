// The combination module's .xls import: a small workbook as written, one whose sheet declares a
// little more than it holds, and one whose sheet declares the whole grid (65,536 rows of 256
// columns), each read and turned into basket records. The last is refused before the cell
// library makes room for the cells it declares.
#include "spreadbook/import/BasketSheet.h"
#include "spreadbook/import/WorkbookReader.h"
#include "spreadbook/tests/WorkbookFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

namespace {

// A small .xls of a basket whose DIMENSIONS record says rows x columns.
QString workbookDeclaring(const QTemporaryDir& folder, quint32 rows, quint16 columns)
{
    const QString plain = folder.filePath(QStringLiteral("plain.xls"));
    combtest::workbook::writeXls(plain, {{"证券代码", "数量"}, {"600000", "#100"}, {"000001", "#200"}});
    QFile in(plain);
    in.open(QIODevice::ReadOnly);
    QByteArray bytes = in.readAll();
    in.close();
    // the workbook stream follows the header, allocation table and directory sectors
    for (int at = 3 * 512; at + 4 <= bytes.size();) {
        const quint16 type = qFromLittleEndian<quint16>(bytes.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
        if (type == 0x0200 && size >= 14) {
            qToLittleEndian<quint32>(rows, bytes.data() + at + 4 + 4);
            qToLittleEndian<quint16>(columns, bytes.data() + at + 4 + 10);
            break;
        }
        if (type == 0 && size == 0)
            break;
        at += 4 + size;
    }
    const QString path = folder.filePath(QStringLiteral("declared-%1x%2.xls").arg(rows).arg(columns));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    return path;
}

void readBasket(benchmark::State& state, quint32 rows, quint16 columns)
{
    QTemporaryDir folder;
    const QString path = rows == 0 ? folder.filePath(QStringLiteral("plain.xls")) : workbookDeclaring(folder, rows, columns);
    if (rows == 0)
        combtest::workbook::writeXls(path, {{"证券代码", "数量"}, {"600000", "#100"}, {"000001", "#200"}});
    for (auto _ : state) {
        comb::WorkbookReader reader;
        const bool read = reader.read(path);
        const comb::BasketSheet::Reading reading =
            read ? comb::BasketSheet::Read(reader, nullptr) : comb::BasketSheet::Reading();
        benchmark::DoNotOptimize(reading.records.size());
        state.counters["read"] = read ? 1 : 0;
    }
}

void BM_XlsAsWritten(benchmark::State& state)
{
    readBasket(state, 0, 0);
}
BENCHMARK(BM_XlsAsWritten)->Unit(benchmark::kMillisecond);

void BM_XlsDeclaringSomeRoom(benchmark::State& state)
{
    readBasket(state, 1000, 10);
}
BENCHMARK(BM_XlsDeclaringSomeRoom)->Unit(benchmark::kMillisecond);

void BM_XlsDeclaringTheWholeGrid(benchmark::State& state)
{
    readBasket(state, 65536, 256);
}
BENCHMARK(BM_XlsDeclaringTheWholeGrid)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
