/*
 * The undo history on drawings of 1,000, 10,000 and 100,000 elements of
 * four points on average: undo followed by redo of a step that moved one
 * element, and of New (the whole drawing removed and rebuilt), and the
 * history's memory per one-element move (counter bytes_per_step).  Times are
 * of one undo plus one redo; nothing is drawn.
 */
#include <vector>

#include <benchmark/benchmark.h>

#include "model/CElem.h"
#include "model/history.h"
#include "main.h"

namespace
{

/* Fills elems with count elements cycling through the kinds the tools make. */
void fill_drawing(size_t count)
{
    static const unsigned point_counts[] = {2, 6, 3, 4, 2, 7};
    elems.reserve(count);
    for (size_t i = 0; i < count; i++) {
        CElem *elem = i % 6 == 4  ? static_cast<CElem *>(new CElemEllipse())
                      : i % 6 < 2 ? static_cast<CElem *>(new CElemLines(0))
                                  : static_cast<CElem *>(new CElemPolygon(0));
        for (unsigned p = 0; p < point_counts[i % 6]; p++)
            elem->addPoint(0, double(i % 1000) * 10 + p, double(i / 1000) * 10 + p);
        elems.push_back(elem);
    }
    history_clear();
}

void empty_drawing()
{
    for (CElem *elem : elems)
        delete elem;
    elems.clear();
    history_clear();
}

void move_one(size_t index)
{
    for (CElem *elem : elems)
        elem->selected = 0;
    elems[index]->selected = 1;
    history_begin("Move");
    history_note_picked_changes();
    CElem::moveElems(elems, 16, 16);
    history_commit();
}

void BM_UndoRedoOneElementMove(benchmark::State &state)
{
    fill_drawing(size_t(state.range(0)));
    move_one(elems.size() / 2);
    for (auto _ : state) {
        history_undo();
        history_redo();
    }
    empty_drawing();
}
BENCHMARK(BM_UndoRedoOneElementMove)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

void BM_UndoRedoNew(benchmark::State &state)
{
    fill_drawing(size_t(state.range(0)));
    history_begin("New");
    Positions all(elems.size());
    for (size_t i = 0; i < all.size(); i++)
        all[i] = i;
    history_record_removal(all);
    for (CElem *elem : elems)
        delete elem;
    elems.clear();
    history_commit();
    for (auto _ : state) {
        history_undo();
        history_redo();
    }
    empty_drawing();
}
BENCHMARK(BM_UndoRedoNew)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/* Memory of 100 one-element moves of different elements, per move. */
void BM_HistoryBytesPerOneElementMove(benchmark::State &state)
{
    fill_drawing(size_t(state.range(0)));
    const size_t moves = 100;
    for (auto _ : state) {
        history_clear();
        for (size_t i = 0; i < moves; i++)
            move_one(i * 7 % elems.size());
    }
    state.counters["bytes_per_step"] = double(history_bytes()) / moves;
    empty_drawing();
}
BENCHMARK(BM_HistoryBytesPerOneElementMove)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
