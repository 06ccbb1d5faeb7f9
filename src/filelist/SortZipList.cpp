// The quicksort of the ZIP list. Names are compared byte by byte as unsigned
// character codes over all 12 characters, which std::string's ordering does.
#include <random>
#include <utility>

#include "filelist/ReadZipList.h"

namespace qel {

int RANDOMINDEX(App& app, int lo, int hi) {
  const double x = std::uniform_real_distribution<double>(0.0, 1.0)(app.random);
  const int index = lo + static_cast<int>(x * (hi - lo + 1));
  return index > hi ? hi : index;  // guards against x rounding up to 1
}

void SORTZIPLIST(App& app, int lo, int hi) {
  auto& names = app.zipList.names;
  const auto name = [&names](int i) -> std::string& { return names[static_cast<std::size_t>(i)]; };
  if (lo < 1) lo = 1;
  if (hi > ZipList::kCapacity) hi = ZipList::kCapacity;
  if (lo >= hi) return;
  if (hi - lo == 1) {
    if (name(lo) > name(hi)) std::swap(name(lo), name(hi));
    return;
  }
  std::swap(name(hi), name(RANDOMINDEX(app, lo, hi)));
  const std::string pivot = name(hi);
  int i = lo;
  int j = hi;
  do {
    i = lo;
    j = hi;
    while (i < j && name(i) <= pivot) ++i;
    while (j > i && name(j) >= pivot) --j;
    if (i < j) std::swap(name(i), name(j));
  } while (i < j);
  std::swap(name(i), name(hi));
  // The smaller side first keeps the recursion shallow.
  if (i - lo < hi - i) {
    SORTZIPLIST(app, lo, i - 1);
    SORTZIPLIST(app, i + 1, hi);
  } else {
    SORTZIPLIST(app, i + 1, hi);
    SORTZIPLIST(app, lo, i - 1);
  }
}

}  // namespace qel
