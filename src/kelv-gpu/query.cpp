// Timestamp query sets: GL timer queries that the replay writes
// (CmdWriteTimestamp) and that are read back without waiting.

#include "kelv-gpu/internal.hpp"

namespace gpu {

namespace detail {

QuerySetImpl::~QuerySetImpl() {
  if (!dev) return;
  std::vector<GLuint> made;
  // Slots that were never written still hold 0 and own no GL query; if all do, the context is left
  // alone.
  for (GLuint n : names)
    if (n != 0) made.push_back(n);
  if (made.empty()) return;
  dev->ctx->make_current();
  glDeleteQueries(GLsizei(made.size()), made.data());
}

}  // namespace detail

QuerySet Device::create_query_set(const QuerySetDescriptor& d) const {
  ++impl_->created.query_sets;
  auto q = std::make_shared<detail::QuerySetImpl>();
  q->dev = impl_;
  q->label = d.label;
  q->count = d.count;
  if (d.count == 0 || d.count > 4096) {
    impl_->validation("create query set \"{}\": {} slots (1 to 4096)", d.label, d.count);
    return QuerySet(q);
  }
  // No GL query is made yet: a name of 0 marks a slot without a timestamp, and read() returns
  // nothing for it.
  q->names.assign(d.count, 0);
  q->host_ns.assign(d.count, 0);
  q->valid = true;
  return QuerySet(q);
}

uint32_t QuerySet::count() const {
  return impl_->valid ? impl_->count : 0;
}

std::optional<Timestamp> QuerySet::read(uint32_t index) const {
  auto& q = *impl_;
  if (!q.valid || index >= q.count || q.names[index] == 0) return std::nullopt;
  q.dev->ctx->make_current();
  GLint available = 0;
  // Asking for the result too early would block until the GPU gets there, so availability is
  // tested first. An empty answer can therefore also mean "not yet", and the caller may try again.
  glGetQueryObjectiv(q.names[index], GL_QUERY_RESULT_AVAILABLE, &available);
  if (!available) return std::nullopt;
  GLuint64 ns = 0;
  glGetQueryObjectui64v(q.names[index], GL_QUERY_RESULT, &ns);
  return Timestamp{uint64_t(ns), q.host_ns[index]};
}

}  // namespace gpu
