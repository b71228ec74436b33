/*
 * Ends a report by flushing or closing its stream and turning a failure into one line on `err`.
 * Both entry points hand the cause to sayFailure, whose result, false, they return as their own.
 */
#include "Analyze/ReportEnd.h"

#include "Analyze/OutputFile.h"

#include <system_error>

namespace Analyze {

namespace {

bool sayFailure(int cause, std::ostream& err)
{
    if (cause == static_cast<int>(std::errc::broken_pipe))
        return false;
    err << "orrisgate-analyze: cannot write the report: "
        << (cause != 0 ? std::generic_category().message(cause) : std::string("the output stream failed")) << '\n'
        << std::flush;
    return false;
}

} // namespace

bool reportWritten(std::ostream& out, std::ostream& err)
{
    // Flush before asking for the cause: buffered text may fail only now.
    out.flush();
    const OutputFile* file = dynamic_cast<const OutputFile*>(&out);
    const int cause = file != nullptr ? file->error() : 0;
    if (out && cause == 0)
        return true;
    return sayFailure(cause, err);
}

bool reportClosed(OutputFile& out, std::ostream& err)
{
    if (out.close())
        return true;
    return sayFailure(out.error(), err);
}

} // namespace Analyze
