// GLSL emission of expressions, built-in functions and texture access.

#include "kelv-gpu/wgsl/emit_glsl_impl.hpp"

namespace gpu::wgsl::emit_detail {

// Turns checked expression trees into GLSL text by recursion: constants become literals, and other
// nodes go by kind to ident, unary, binary or call, which come back here for their operands. A
// call then splits into constructors, built-ins and user functions, and built-ins whose name
// starts with "texture" have their own path. Types, constant values and declarations must already
// be filled in by the checker. The result is returned as text, but a runtime index may first write
// a statement of its own, so the text has to be requested before the statement that uses it is
// written.
std::string StageEmitter::expr(Expr* e) {
  if (e->cval && !(e->kind == ExprKind::Ident && e->decl && e->decl->kind == DeclKind::Const &&
                   e->decl->type->kind == Kind::Array && e->type->kind == Kind::Array))
    return lit(*e->cval, e->type);
  switch (e->kind) {
    case ExprKind::Ident:
      return ident(e);
    case ExprKind::Call:
      return call(e);
    case ExprKind::Index: {
      // The base text is requested before the index text, so temporaries hoisted out of a nested
      // index such as a[i][j] are written in source order.
      std::string b = expr(e->args[0]);
      Expr* ix = e->args[1];
      // A constant index goes out as its literal, with neither a clamp nor a temporary.
      if (ix->cval) return fmt::format("{}[{}]", b, expr(ix));
      // A runtime index is clamped into range, one of the behaviours WGSL
      // allows for an out-of-bounds access (GLSL leaves it undefined).
      const Type* bt =
          e->args[0]->type->kind == Kind::Pointer ? e->args[0]->type->elem : e->args[0]->type;
      // Text of the highest valid index, as a uint to match the min below. A fixed array of 4
      // gives 3u and a vec3 gives 2u; a runtime array has to ask for its length in the shader.
      std::string last;
      if (bt->is_runtime_array())
        last = fmt::format("uint({}.length()) - 1u", b);
      else if (bt->kind == Kind::Array)
        last = fmt::format("{}u", array_len(bt) - 1);
      else
        last = fmt::format("{}u", bt->n - 1);
      // The conversion to uint covers negative indices too: -1 becomes 4294967295u, which min
      // brings down to the last element, so no separate lower bound is needed.
      std::string at = fmt::format("min(uint({}), {})", expr(ix), last);
      // In this mode the clamped index is stored in a temporary ahead of the current statement, so
      // the returned text can be used more than once without evaluating the index again. Drawing
      // the number from loop_counter_ gives each temporary a fresh name.
      if (hoist_indices_) {
        std::string tmp = fmt::format("wgsl_v{}", loop_counter_++);
        line(fmt::format("uint {} = {};", tmp, at));
        at = tmp;
      }
      return fmt::format("{}[{}]", b, at);
    }
    case ExprKind::Member: {
      Expr* base = e->args[0];
      // (*p).m is p.m: the member of the l-value p points at.
      while (base->kind == ExprKind::Unary && base->op == Op::Deref) base = base->args[0];
      // For a struct held in a block, the member is reached directly through the block's name.
      // Going through ident would rebuild the whole struct as a value, which is wasteful to read
      // from and cannot be assigned to.
      std::string b;
      if (base->kind == ExprKind::Ident && is_block_var(base->decl) &&
          base->decl->type->kind == Kind::Struct)
        b = glsl_name(base->decl->name);
      else
        b = expr(base);
      // Swizzle entries are component numbers, so colour letters need no care here: .bgr is stored
      // as 2, 1, 0 and comes out as .zyx.
      if (!e->swizzle.empty()) {
        std::string sw;
        for (int k : e->swizzle) sw += "xyzw"[k];
        return fmt::format("{}.{}", b, sw);
      }
      // Member access through a pointer is implicit in WGSL, so the field index is looked up in
      // the pointee's members.
      const Type* st = base->type->kind == Kind::Pointer ? base->type->elem : base->type;
      return fmt::format("{}.{}", b, glsl_name(st->members[e->field].name));
    }
    case ExprKind::Unary:
      return unary(e);
    case ExprKind::Binary:
      return binary(e);
    default:
      return lit(*e->cval, e->type);
  }
}

// Chooses the spelling of a name by what it refers to. The order matters: overrides, pointers and
// block variables need special text and must be caught before the plain name lookups at the end.
std::string StageEmitter::ident(Expr* e) {
  Decl* d = e->decl;
  // An override leaves no variable behind in the expression; its resolved value is written as a
  // literal.
  if (d->kind == DeclKind::Override) return lit(override_value(d, e->pos), d->type);
  // A pointer held in a let is not a GLSL value. Its uses are replaced by the text recorded for
  // it, and at() throws if nothing was recorded before the first use.
  if (d->kind == DeclKind::Let && d->type->kind == Kind::Pointer) return pointer_lets_.at(d);
  // A memory pointer parameter is spelled as the l-value it stands for in the current instance,
  // the counterpart of call, which passes only the runtime indices for it.
  if (d->kind == DeclKind::Param && is_mem_pointer(d->type)) return mem_lvalue(mem_params_.at(d));
  if (is_block_var(d)) {
    // A struct block's members are the struct's: rebuild the value.
    if (d->type->kind == Kind::Struct) return block_value(d);
    // A block variable that is not a struct is wrapped in a member named v, so an array buf is
    // spelled buf.v.
    return glsl_name(d->name) + ".v";
  }
  if (d->module_scope) return glsl_name(d->name);
  // A local with an entry in this map uses the name given there; the others keep their translated
  // source name.
  auto it = local_names_.find(d);
  return it != local_names_.end() ? it->second : glsl_name(d->name);
}

// Pointers exist only as l-value text, so & and * normally add nothing and *&x is just x. The
// other operators are parenthesised, which also keeps -(-x) from joining into the decrement --x.
std::string StageEmitter::unary(Expr* e) {
  Expr* a = e->args[0];
  switch (e->op) {
    case Op::Deref:
      // Dereferencing a pointer to a whole block needs a value of the struct type, which the
      // block's name alone is not, so it is rebuilt from the members.
      if (Decl* blk = whole_block(e)) return block_value(blk);
      return expr(a);
    case Op::AddrOf:
      return expr(a);
    case Op::Neg:
      return fmt::format("(-{})", expr(a));
    case Op::Not:
      // GLSL's ! takes a single bool; a bool vector needs the not() function.
      return a->type->kind == Kind::Vector ? fmt::format("not({})", expr(a))
                                           : fmt::format("(!{})", expr(a));
    case Op::BitNot:
      return fmt::format("(~{})", expr(a));
    default:
      return expr(a);
  }
}

// Widens a scalar operand to the vector type t so that both arguments of a helper have the same
// type: 2.0 next to a vec3 becomes vec3(2.0). Other operands pass through unchanged.
std::string StageEmitter::splat(Expr* x, const Type* t) {
  std::string s = expr(x);
  if (t->kind == Kind::Vector && x->type->is_scalar()) return fmt::format("{}({})", type(t), s);
  return s;
}

// Emits one binary operation. The left operand's scalar type picks between float, integer and bool
// forms, while rt, the result type, selects the helper variant and the width scalars are widened
// to.
std::string StageEmitter::binop(Op op, Expr* a, Expr* b, const Type* rt) {
  const Type* s = a->type->scalar();
  std::string x = expr(a), y = expr(b);
  bool vec = a->type->kind == Kind::Vector || b->type->kind == Kind::Vector;
  switch (op) {
    case Op::Mod:
      // GLSL has no % for floats, and its integer % is undefined for a zero divisor or a negative
      // operand, so both forms go through helpers.
      if (s->is_float_scalar())
        return fmt::format("{}({}, {})", helper("fmod", rt), splat(a, rt), splat(b, rt));
      return fmt::format("{}({}, {})", helper("mod", rt), splat(a, rt), splat(b, rt));
    case Op::Div:
      // Integer division by zero is undefined in GLSL and gets a helper; float division falls
      // through to the plain operator.
      if (s->is_int_scalar())
        return fmt::format("{}({}, {})", helper("div", rt), splat(a, rt), splat(b, rt));
      break;
    case Op::Shl:
    case Op::Shr: {
      // WGSL takes a shift count modulo the 32-bit width, while GLSL leaves counts of 32 and more
      // undefined. Keeping the low five bits gives the WGSL result: a count of 33 shifts by 33 &
      // 31 = 1.
      uint32_t mask = 31;
      if (b->cval && b->type->is_scalar())  // a constant count is masked here
        return fmt::format("({} {} {}u)", x, op == Op::Shl ? "<<" : ">>",
                           static_cast<uint32_t>(b->cval->i) & mask);
      // The mask must match the count's shape, so a vec3 count is combined with uvec3(31u).
      // Constant vector counts take this path as well.
      std::string m = b->type->kind == Kind::Vector ? fmt::format("uvec{}({}u)", b->type->n, mask)
                                                    : fmt::format("{}u", mask);
      return fmt::format("({} {} ({} & {}))", x, op == Op::Shl ? "<<" : ">>", y, m);
    }
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
      // GLSL's == on vectors yields one bool for the whole vector, and < does not accept vectors
      // at all. WGSL compares component by component, which these functions do.
      if (vec) {
        static const std::map<Op, const char*> fns = {
            {Op::Eq, "equal"},         {Op::Ne, "notEqual"},    {Op::Lt, "lessThan"},
            {Op::Le, "lessThanEqual"}, {Op::Gt, "greaterThan"}, {Op::Ge, "greaterThanEqual"}};
        return fmt::format("{}({}, {})", fns.at(op), x, y);
      }
      break;
    case Op::And:
    case Op::Or:
    case Op::Xor:
      // GLSL has no &, | or ^ on bools, and && or || could skip the right operand, which WGSL's &
      // and | evaluate. Going through uint keeps both: true ^ true becomes 1u ^ 1u = 0u, which is
      // false.
      if (s->kind == Kind::Bool) {
        const char* o = op == Op::And ? "&" : op == Op::Or ? "|" : "^";
        if (vec) {
          uint32_t n = a->type->n;
          return fmt::format("bvec{0}(uvec{0}({1}) {2} uvec{0}({3}))", n, x, o, y);
        }
        return fmt::format("bool(uint({}) {} uint({}))", x, o, y);
      }
      break;
    default:
      break;
  }
  static const std::map<Op, const char*> ops = {
      {Op::Add, "+"}, {Op::Sub, "-"}, {Op::Mul, "*"},     {Op::Div, "/"},    {Op::And, "&"},
      {Op::Or, "|"},  {Op::Xor, "^"}, {Op::LogAnd, "&&"}, {Op::LogOr, "||"}, {Op::Eq, "=="},
      {Op::Ne, "!="}, {Op::Lt, "<"},  {Op::Le, "<="},     {Op::Gt, ">"},     {Op::Ge, ">="}};
  // The outer parentheses preserve the grouping of the syntax tree, so no precedence rules are
  // needed. Mod and the shifts have returned above and are deliberately absent from the table;
  // at() throws on an operator it does not hold.
  return fmt::format("({} {} {})", x, ops.at(op), y);
}

std::string StageEmitter::binary(Expr* e) {
  return binop(e->op, e->args[0], e->args[1], e->type);
}

// Joins the arguments from index `from` onwards with commas; the result is empty when there are
// none left.
std::string StageEmitter::args_text(Expr* e, size_t from) {
  std::string s;
  for (size_t k = from; k < e->args.size(); ++k) s += (k > from ? ", " : "") + expr(e->args[k]);
  return s;
}

// The order of the tests matters: a call that names a type is a constructor or bitcast, a
// non-negative builtin index marks a built-in, and only the remaining calls have a user function
// behind their callee.
std::string StageEmitter::call(Expr* e) {
  if (e->named_type) return construct(e);
  if (e->builtin >= 0) return builtin(e);
  Decl* f = e->callee->decl;
  // The callee is an instance of the function chosen for this call, so the argument list has to
  // leave out whatever that instance already has bound.
  const Instance& inst = instance_for_call(e);
  // Separators depend on whether any text was added, not on k, because a parameter may add no
  // argument at all. For a pointer such as &a[i][2] only the runtime step i adds one.
  std::string args;
  for (size_t k = 0; k < e->args.size(); ++k) {
    Kind pk = f->params[k]->type->kind;
    if (pk == Kind::Texture || pk == Kind::Sampler) continue;  // bound in the instance
    if (is_mem_pointer(f->params[k]->type)) {
      // The variable is the instance's; its runtime indices are passed.
      for (const MemStep& st : mem_path(e->args[k], true).steps)
        if (st.runtime) args += (args.empty() ? "" : ", ") + st.text;
      continue;
    }
    args += (args.empty() ? "" : ", ") + expr(e->args[k]);
  }
  return fmt::format("{}({})", inst.name, args);
}

std::string StageEmitter::construct(Expr* e) {
  const Type* t = e->named_type;
  // A bitcast also carries a named type, so it has to be told apart by name before the constructor
  // rules apply.
  if (e->callee->name == "bitcast") return bitcast(e);
  // A constructor without arguments, such as vec3f(), means the zero value in WGSL, but GLSL does
  // not allow an empty constructor.
  if (e->args.empty()) return zero(t);
  // These are the conversions: any scalar constructor, or a vector made from a single vector.
  // Vectors assembled from several parts go to the plain GLSL constructor below.
  if (t->is_scalar() ||
      (t->kind == Kind::Vector && e->args.size() == 1 && e->args[0]->type->kind == Kind::Vector)) {
    const Type* from = e->args[0]->type->scalar();
    const Type* to = t->scalar();
    // A GLSL constructor leaves float to integer conversion undefined when the value does not fit,
    // so a helper is used. It is selected by the argument's shape with f32 components: vec3i(v)
    // with a float vector v asks for the vec3<f32> variant.
    if (from->is_float_scalar() && to->kind == Kind::I32)
      return fmt::format("{}({})", helper("f2i", T.with_scalar(e->args[0]->type, T.f32())),
                         expr(e->args[0]));
    if (from->is_float_scalar() && to->kind == Kind::U32)
      return fmt::format("{}({})", helper("f2u", T.with_scalar(e->args[0]->type, T.f32())),
                         expr(e->args[0]));
  }
  return fmt::format("{}({})", type(t), args_text(e));
}

std::string StageEmitter::bitcast(Expr* e) {
  const Type* to = e->named_type;
  const Type* from = e->args[0]->type;
  std::string x = expr(e->args[0]);
  Kind fs = from->scalar()->kind, ts = to->scalar()->kind;
  // With equal component kinds the bits already have the right type, so the operand is used as it
  // is.
  if (fs == ts) return x;
  if (fs == Kind::F32)
    return fmt::format("{}({})", ts == Kind::U32 ? "floatBitsToUint" : "floatBitsToInt", x);
  if (ts == Kind::F32)
    return fmt::format("{}({})", fs == Kind::U32 ? "uintBitsToFloat" : "intBitsToFloat", x);
  // Only i32 and u32 remain here, and the GLSL constructor keeps the bit pattern between them: -1
  // becomes 4294967295u.
  return fmt::format("{}({})", type(to), x);
}

// Built-ins that need special treatment are handled first and return early; only what is left is
// looked up in the table of direct equivalents. A name in neither place stops with an error.
std::string StageEmitter::builtin(Expr* e) {
  const std::string& n = e->callee->name;
  auto& a = e->args;
  // Direct equivalents, some under another name. round maps to roundEven because WGSL rounds ties
  // to even, so 2.5 gives 2, while GLSL's round leaves ties to the implementation. Some entries,
  // such as dot and abs, are reached only for the types not intercepted below.
  static const std::map<std::string, std::string> same = {{"acos", "acos"},
                                                          {"acosh", "acosh"},
                                                          {"asin", "asin"},
                                                          {"asinh", "asinh"},
                                                          {"atan", "atan"},
                                                          {"atanh", "atanh"},
                                                          {"ceil", "ceil"},
                                                          {"cos", "cos"},
                                                          {"cosh", "cosh"},
                                                          {"degrees", "degrees"},
                                                          {"exp", "exp"},
                                                          {"exp2", "exp2"},
                                                          {"floor", "floor"},
                                                          {"fract", "fract"},
                                                          {"inverseSqrt", "inversesqrt"},
                                                          {"log", "log"},
                                                          {"log2", "log2"},
                                                          {"radians", "radians"},
                                                          {"round", "roundEven"},
                                                          {"sin", "sin"},
                                                          {"sinh", "sinh"},
                                                          {"sqrt", "sqrt"},
                                                          {"tan", "tan"},
                                                          {"tanh", "tanh"},
                                                          {"trunc", "trunc"},
                                                          {"dpdx", "dFdx"},
                                                          {"dpdy", "dFdy"},
                                                          {"fwidth", "fwidth"},
                                                          {"dpdxCoarse", "dFdxCoarse"},
                                                          {"dpdyCoarse", "dFdyCoarse"},
                                                          {"fwidthCoarse", "fwidthCoarse"},
                                                          {"dpdxFine", "dFdxFine"},
                                                          {"dpdyFine", "dFdyFine"},
                                                          {"fwidthFine", "fwidthFine"},
                                                          {"abs", "abs"},
                                                          {"sign", "sign"},
                                                          {"min", "min"},
                                                          {"max", "max"},
                                                          {"atan2", "atan"},
                                                          {"pow", "pow"},
                                                          {"step", "step"},
                                                          {"smoothstep", "smoothstep"},
                                                          {"mix", "mix"},
                                                          {"fma", "fma"},
                                                          {"length", "length"},
                                                          {"distance", "distance"},
                                                          {"dot", "dot"},
                                                          {"cross", "cross"},
                                                          {"normalize", "normalize"},
                                                          {"reflect", "reflect"},
                                                          {"refract", "refract"},
                                                          {"faceForward", "faceforward"},
                                                          {"determinant", "determinant"},
                                                          {"transpose", "transpose"},
                                                          {"ldexp", "ldexp"},
                                                          {"all", "all"},
                                                          {"any", "any"},
                                                          {"pack4x8unorm", "packUnorm4x8"},
                                                          {"unpack4x8unorm", "unpackUnorm4x8"},
                                                          {"pack4x8snorm", "packSnorm4x8"},
                                                          {"unpack4x8snorm", "unpackSnorm4x8"},
                                                          {"pack2x16snorm", "packSnorm2x16"},
                                                          {"unpack2x16snorm", "unpackSnorm2x16"},
                                                          {"pack2x16unorm", "packUnorm2x16"},
                                                          {"unpack2x16unorm", "unpackUnorm2x16"},
                                                          {"pack2x16float", "packHalf2x16"},
                                                          {"unpack2x16float", "unpackHalf2x16"}};
  if (n == "all" || n == "any") {
    // On a single bool, all and any are the value itself, and GLSL's versions accept only bool
    // vectors.
    if (a[0]->type->kind != Kind::Vector) return expr(a[0]);
  }
  if (n == "step" || n == "smoothstep" || n == "mix" || n == "min" || n == "max" || n == "pow" ||
      n == "atan2" || n == "fma") {
    // GLSL accepts these forms as they are; scalar edges need no splat.
  }
  if (n == "clamp") {
    const Type* t = e->type;
    // GLSL's clamp is undefined when the low bound exceeds the high one, whereas this form has a
    // definite result: clamp(5, 8, 3) gives max 8, then min 3.
    return fmt::format("min(max({}, {}), {})", expr(a[0]), splat(a[1], t), splat(a[2], t));
  }
  // GLSL has these for floats only (its dot would convert integers to float).
  const Type* es = a.empty() ? nullptr : a[0]->type->scalar();
  if (n == "dot" && es && es->is_int_scalar())
    return fmt::format("{}({})", helper("dot", a[0]->type), args_text(e));
  // An unsigned value is its own absolute value, and GLSL has no abs for uint.
  if (n == "abs" && es && es->kind == Kind::U32) return expr(a[0]);
  // WGSL returns both results in one struct, while GLSL writes the second through an out
  // parameter. The helper is chosen by that struct type.
  if (n == "modf" || n == "frexp") return fmt::format("{}({})", helper(n, e->type), expr(a[0]));
  if (n == "saturate") return fmt::format("clamp({}, 0.0, 1.0)", expr(a[0]));
  if (n == "quantizeToF16") {
    if (e->type->kind == Kind::Vector)
      return fmt::format("{}({})", helper("quantizeToF16", e->type), expr(a[0]));
    // packHalf2x16 works on pairs, so a scalar is padded with 0.0 and the first half is read back.
    return fmt::format("unpackHalf2x16(packHalf2x16(vec2({}, 0.0))).x", expr(a[0]));
  }
  if (n == "select") {
    // mix with a bool selector evaluates all three arguments in order, as
    // WGSL does (a ?: would skip one, and with it any call's effects).
    std::string f = expr(a[0]);
    // The three texts are fetched in separate statements because C++ does not fix the order in
    // which function arguments are evaluated, and expr may write temporaries as it goes.
    std::string t = expr(a[1]);
    std::string c = expr(a[2]);
    // A bool selector for mix must be as wide as the values, so a scalar condition is repeated
    // across a bvec.
    if (a[2]->type->is_scalar() && e->type->kind == Kind::Vector)
      c = fmt::format("bvec{}({})", e->type->n, c);
    return fmt::format("mix({}, {}, {})", f, t, c);
  }
  if (n == "countOneBits" || n == "firstLeadingBit" || n == "firstTrailingBit" ||
      n == "reverseBits") {
    const char* g = n == "countOneBits"       ? "bitCount"
                    : n == "firstLeadingBit"  ? "findMSB"
                    : n == "firstTrailingBit" ? "findLSB"
                                              : "bitfieldReverse";
    // GLSL's bit counting and searching functions return int even for uint input, hence the
    // conversion. For u32, findMSB's -1 for "no bit set" turns into 4294967295u, the value WGSL
    // expects.
    return fmt::format("{}({}({}))", type(e->type), g, expr(a[0]));
  }
  if (n == "countLeadingZeros") {
    return fmt::format("{}(31 - findMSB(uint({})))", type(e->type),
                       expr(a[0]));  // findMSB(0u) = -1 gives 32
  }
  if (n == "countTrailingZeros") {
    std::string x = expr(a[0]);
    return fmt::format("{}(min(uint(findLSB({})), 32u))", type(e->type), x);
  }
  if (n == "extractBits" || n == "insertBits")
    return fmt::format("{}({})", helper(n, e->type), args_text(e));
  // length() yields an int in GLSL and arrayLength a u32, hence the conversion.
  if (n == "arrayLength") return fmt::format("uint({}.length())", array_ref(a[0]));
  if (n.rfind("atomic", 0) == 0) {
    std::string p = expr(a[0]);
    // The first argument is a pointer to an atomic, so the integer type lies two levels down.
    const Type* s = a[0]->type->elem->elem;
    std::string zero_s = s->kind == Kind::U32 ? "0u" : "0";
    // The load is an add of zero, which returns the current value and leaves the memory as it was.
    if (n == "atomicLoad") return fmt::format("atomicAdd({}, {})", p, zero_s);
    // The store is an exchange whose returned old value goes unused.
    if (n == "atomicStore") return fmt::format("atomicExchange({}, {})", p, expr(a[1]));
    // GLSL has no atomic subtraction, so the negated operand is added. This wraps correctly for
    // u32: 0u - 1u is 4294967295u, and adding that lowers the value by one.
    if (n == "atomicSub") return fmt::format("atomicAdd({}, {} - {})", p, zero_s, expr(a[1]));
    return fmt::format("{}({}, {})", n, p, expr(a[1]));
  }
  if (n.rfind("texture", 0) == 0) return texture(e);
  auto it = same.find(n);
  if (it == same.end())
    fail(e->pos, fmt::format("built-in '{}' is not supported by the GLSL back end", n));
  if (n == "mix" && a[2]->type->is_scalar() && a[0]->type->kind == Kind::Vector)
    return fmt::format("mix({}, {}, {})", expr(a[0]), expr(a[1]), expr(a[2]));
  return fmt::format("{}({})", it->second, args_text(e));
}

// Address-of emits just its operand, so the text of a pointer to an array is already the array's
// own l-value.
std::string StageEmitter::array_ref(Expr* p) {
  return expr(p);
}

std::string StageEmitter::texture(Expr* e) {
  const std::string& n = e->callee->name;
  auto& a = e->args;
  // Position of the texture argument. textureGather on a colour texture has the component in front
  // of it, which shifts everything by one.
  size_t first = (n == "textureGather" && a[0]->type->kind != Kind::Texture) ? 1 : 0;
  Decl* tex = handle_of(a[first]->decl);
  const Type* t = tex->type;
  bool has_sampler = a.size() > first + 1 && a[first + 1]->type->kind == Kind::Sampler;
  Decl* samp = has_sampler ? handle_of(a[first + 1]->decl) : nullptr;
  // GLSL samples through a combined texture and sampler, so the pair selects the name. Calls
  // without a sampler, such as textureLoad, pass null for it.
  std::string s = unit_name(tex, samp);
  TexKind k = t->tex;
  bool depth = t->is_depth();
  bool arrayed = is_arrayed(k);
  uint32_t dims = coord_dims(k);
  // Index of the first argument after texture, sampler and coordinates. The branches below advance
  // it in WGSL argument order, starting with the array index where there is one.
  size_t i = first + (has_sampler ? 3 : 2);
  // Float coordinates joined with the array index (and depth reference).
  auto coords = [&](Expr* c, Expr* layer, Expr* ref) {
    std::string x = expr(c);
    // Layer and reference follow the coordinates, in that order: a 2D depth array gives vec4(uv,
    // float(layer), ref), with 2 + 1 + 1 components.
    uint32_t n2 = dims + (layer ? 1 : 0) + (ref ? 1 : 0);
    if (n2 == dims) return x;
    std::string s2 = fmt::format("vec{}({}", n2, x);
    if (layer) s2 += fmt::format(", float({})", expr(layer));
    if (ref) s2 += ", " + expr(ref);
    return s2 + ")";
  };
  auto icoords = [&](Expr* c, Expr* layer) {
    std::string x = expr(c);
    if (layer) return fmt::format("ivec{}({}, int({}))", dims + 1, x, expr(layer));
    return dims == 1 ? fmt::format("int({})", x) : fmt::format("ivec{}({})", dims, x);
  };
  // Reading a depth texture through an ordinary GLSL sampler gives four components where WGSL has
  // one float, so only the first is kept.
  auto depth_x = [&](std::string r) { return depth ? "(" + r + ").x" : r; };
  if (n == "textureSample" || n == "textureSampleBias" || n == "textureSampleLevel" ||
      n == "textureSampleGrad") {
    // From here i steps over the array index, then bias, level or gradients, so anything left is
    // the offset. For textureSampleGrad on a 2D array the layer is argument 3, the gradients are 4
    // and 5, and the offset is 6.
    Expr* layer = arrayed ? a[i++] : nullptr;
    std::string c = coords(a[first + 2], layer, nullptr);
    std::string extra;
    std::string fn = "texture";
    if (n == "textureSampleBias") extra = ", " + expr(a[i++]);
    if (n == "textureSampleLevel") {
      fn = "textureLod";
      // Depth textures take an integer level in WGSL, but textureLod wants a float.
      extra = fmt::format(", float({})", expr(a[i++]));
    }
    if (n == "textureSampleGrad") {
      fn = "textureGrad";
      extra = ", " + expr(a[i]) + ", " + expr(a[i + 1]);
      i += 2;
    }
    if (i < a.size()) {
      // Offset goes before a bias, after a level or gradients.
      std::string off = expr(a[i]);
      if (n == "textureSampleBias")
        return depth_x(fmt::format("textureOffset({}, {}, {}{})", s, c, off, extra));
      return depth_x(fmt::format("{}Offset({}, {}{}, {})", fn, s, c, extra, off));
    }
    return depth_x(fmt::format("{}({}, {}{})", fn, s, c, extra));
  }
  if (n == "textureSampleBaseClampToEdge") {
    // Level 0 with the coordinates kept half a texel inside the edges.
    std::string half = fmt::format("(vec2(0.5) / vec2(textureSize({}, 0)))", s);
    // On a texture four texels wide, half is 0.125 and u stays within 0.125 to 0.875, so linear
    // filtering does not blend across the edge whatever the sampler's address mode.
    return fmt::format("textureLod({0}, clamp({1}, {2}, vec2(1.0) - {2}), 0.0)", s, expr(a[2]),
                       half);
  }
  if (n == "textureSampleCompare" || n == "textureSampleCompareLevel") {
    Expr* layer = arrayed ? a[i++] : nullptr;
    Expr* ref = a[i++];
    std::string off = i < a.size() ? expr(a[i]) : "";
    // A cube array would need 3 + 1 + 1 = 5 components, more than a vec4 holds, so its reference
    // travels as a separate argument.
    bool cube_array = k == TexKind::DepthCubeArray;
    std::string c =
        cube_array ? coords(a[first + 2], layer, nullptr) : coords(a[first + 2], layer, ref);
    std::string refarg = cube_array ? ", " + expr(ref) : "";
    if (n == "textureSampleCompare") {
      if (!off.empty()) return fmt::format("textureOffset({}, {}, {})", s, c, off);
      return fmt::format("texture({}, {}{})", s, c, refarg);
    }
    // Level 0. GLSL 4.50 has no textureLod for array and cube shadow
    // samplers, so those take zero gradients.
    if (k == TexKind::Depth2d) {
      if (!off.empty()) return fmt::format("textureLodOffset({}, {}, 0.0, {})", s, c, off);
      return fmt::format("textureLod({}, {}, 0.0)", s, c);
    }
    if (cube_array) return fmt::format("texture({}, {}{})", s, c, refarg);
    // Gradients have as many components as the direction or position without its layer: three for
    // a cube, two for a 2D array.
    std::string zero_g = k == TexKind::DepthCube ? "vec3(0.0)" : "vec2(0.0)";
    if (!off.empty())
      return fmt::format("textureGradOffset({0}, {1}, {2}, {2}, {3})", s, c, zero_g, off);
    return fmt::format("textureGrad({}, {}, {}, {})", s, c, zero_g, zero_g);
  }
  if (n == "textureGatherCompare") {
    Expr* layer = arrayed ? a[i++] : nullptr;
    Expr* ref = a[i++];
    // Gathering takes the reference as its own argument for every shape, so it is not joined to
    // the coordinates here. An offset comes after it.
    std::string c = coords(a[first + 2], layer, nullptr);
    if (i < a.size())
      return fmt::format("textureGatherOffset({}, {}, {}, {})", s, c, expr(ref), expr(a[i]));
    return fmt::format("textureGather({}, {}, {})", s, c, expr(ref));
  }
  if (n == "textureGather") {
    Expr* layer = arrayed ? a[i++] : nullptr;
    std::string c = coords(a[first + 2], layer, nullptr);
    // The component has to be a constant, since its value is read here. WGSL puts it first and
    // GLSL last, after any offset; a depth texture has none and uses 0.
    std::string comp = first ? fmt::format("{}", a[0]->cval->as_int()) : "0";
    if (i < a.size())
      return fmt::format("textureGatherOffset({}, {}, {}, {})", s, c, expr(a[i]), comp);
    return fmt::format("textureGather({}, {}, {})", s, c, comp);
  }
  if (n == "textureLoad") {
    Expr* layer = arrayed ? a[2] : nullptr;
    std::string c = icoords(a[1], layer);
    // Position of the mip level or sample index, which moves back by one when an array index
    // precedes it. Storage textures have neither.
    size_t li = arrayed ? 3 : 2;
    if (t->is_storage_texture()) return fmt::format("imageLoad({}, {})", s, c);
    return depth_x(fmt::format("texelFetch({}, {}, int({}))", s, c, expr(a[li])));
  }
  if (n == "textureStore") {
    Expr* layer = arrayed ? a[2] : nullptr;
    // The value to store is the last argument whether or not an array index comes before it.
    return fmt::format("imageStore({}, {}, {})", s, icoords(a[1], layer), expr(a.back()));
  }
  if (n == "textureDimensions") {
    std::string q;
    if (t->is_storage_texture())
      q = fmt::format("imageSize({})", s);
    else if (is_ms(k))
      q = fmt::format("textureSize({})", s);
    else
      q = fmt::format("textureSize({}, {})", s,
                      a.size() > 1 ? fmt::format("int({})", expr(a[1])) : "0");
    // d is the number of components WGSL returns and have the number GLSL's query gives. A 2D
    // array yields width, height and layers, so d = 2 and have = 3, and .xy drops the layers. A
    // cube reports only the two sides of a face.
    uint32_t d = is_cube(k) ? 2 : dims;
    uint32_t have = dims + (arrayed && !is_cube(k) ? 1 : 0);
    if (is_cube(k)) have = k == TexKind::Cube || k == TexKind::DepthCube ? 2 : 3;
    if (d == 1) return have == 1 ? fmt::format("uint({})", q) : fmt::format("uint({}.x)", q);
    std::string sw = d == 2 ? ".xy" : ".xyz";
    if (have == d) sw.clear();
    return fmt::format("uvec{}({}{})", d, q, sw);
  }
  if (n == "textureNumLayers") {
    // For arrayed textures the layer count is the third component of the size, after width and
    // height.
    if (t->is_storage_texture()) return fmt::format("uint(imageSize({}).z)", s);
    return fmt::format("uint(textureSize({}, 0).z)", s);
  }
  if (n == "textureNumLevels") return fmt::format("uint(textureQueryLevels({}))", s);
  if (n == "textureNumSamples") return fmt::format("uint(textureSamples({}))", s);
  // Every name starting with "texture" is sent here rather than to the table in builtin, so one
  // that matched no branch above ends in this error.
  fail(e->pos, fmt::format("built-in '{}' is not supported by the GLSL back end", n));
}

}  // namespace gpu::wgsl::emit_detail
