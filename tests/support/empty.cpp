// Keeps the support library non-empty while it only has headers.
namespace kelv_test_support_anchor {}
