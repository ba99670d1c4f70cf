// Decoding speed of the TBL methods and of sheet parsing on a car-sized sheet.
#include <benchmark/benchmark.h>

#include "kelv-data/sheet.hpp"
#include "kelv-data/tbl.hpp"
#include "support/tbl_writer.hpp"

namespace {

// Times two decompression methods and the sheet parser on synthetic input. Inputs are prepared
// before each loop, so packing and text building are not measured. Every iteration starts again
// from the same bytes and produces a fresh result.
std::vector<uint8_t> huffman_body(uint32_t size) {
  // Eight leaves at depth three; random-looking bits.
  std::vector<uint32_t> tree = {2, 4, 2, 4, 1, 3, 5, 7, 9, 11, 13, 15};
  // Each decoded byte takes a 3-bit code, so 65536 bytes need 24576 bytes of stream; the extra one
  // covers sizes where the division rounds down.
  std::vector<uint8_t> stream(size * 3 / 8 + 1);
  uint32_t x = 1;
  // The byte comes from bits 16 to 23, since the low bits of such a generator repeat after short
  // periods.
  for (auto& b : stream) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
  return kelv_test::packed_body(2, size, false, kelv_test::huffman_payload(0x20, 1, tree, stream));
}

void BM_HuffmanDecode(benchmark::State& state) {
  const auto body = huffman_body(uint32_t(state.range(0)));
  for (auto _ : state) {
    auto out = kelv_data::tbl::decompress(body);
    benchmark::DoNotOptimize(out);
  }
  // Throughput counts decoded bytes, not packed ones.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HuffmanDecode)->Arg(64 << 10);

void BM_RleDecode(benchmark::State& state) {
  std::vector<uint8_t> payload = {0xFF};
  for (int i = 0; i < 4096; ++i) {
    payload.push_back(uint8_t(i));
    if (i % 8 == 0) payload.insert(payload.end(), {0xFF, 0x20, 12});
  }
  const auto body = kelv_test::packed_body(1, 4096 + 512 * 16, false, payload);
  for (auto _ : state) {
    auto out = kelv_data::tbl::decompress(body);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_RleDecode);

void BM_SheetParse(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "PhyKey" + std::to_string(i) + "  1.25 -3 0.5 // note\r\n";
  const auto bytes = kelv_test::text_bytes(text);
  for (auto _ : state) {
    auto sheet = kelv_data::Sheet::parse(bytes);
    // Looks up the last key written, so the measurement covers a lookup as well as the parse.
    benchmark::DoNotOptimize(sheet.get("PhyKey199"));
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_SheetParse);

}  // namespace
