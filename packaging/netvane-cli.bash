# bash completion for netvane-cli. The tools, their options and the values of
# those options come from the program's own --help (a word list such as
# compact|medium|full is offered, FILE completes file names); the settings keys
# of --set and "settings get|set|list" from "netvane-cli settings list".

# The usage of one tool in --help: its first column, or the whole line when the
# summary follows on the next line.
_netvane_cli_usage()
{
    awk -v tool="$2" '
        !tools { if ($0 == "Tools:") tools = 1; next }
        /^  [^ ]/ && $1 == tool {
            head = $0
            if ((getline next_line) > 0 && substr(next_line, 1, 51) == sprintf("%51s", "")) print substr(head, 3)
            else print substr(head, 3, 48)
            exit
        }' <<<"$1"
}

# Reads a usage into _nv_opts (the options), _nv_values[OPTION] (the word after
# an option that takes a value: a|b|c, FILE or another placeholder) and _nv_subs
# (the words of a first argument such as get|next|walk).
_netvane_cli_parse()
{
    local -a t
    read -ra t <<<"$1"
    local i w next closed closing='*[])]*'
    for ((i = 0; i < ${#t[@]}; i++)); do
        closed=0
        [[ ${t[i]} == $closing ]] && closed=1
        w=${t[i]//[][()]/}
        w=${w%...}
        if [[ $w =~ ^--?[a-z][a-z0-9-]*$ ]]; then
            _nv_opts+=("$w")
            next=${t[i + 1]-}
            if ((!closed)) && [[ -n $next && $next != [\[\|-]* ]]; then
                next=${next//[][()]/}
                _nv_values[$w]=${next%...}
                ((i++))
            fi
        elif [[ $w =~ ^[a-z]+(\|[a-z]+)*$ ]]; then
            _nv_subs+=(${w//|/ })
        fi
    done
}

# Offers the lines of $1 that start with $2, a space in them escaped
# (settings sections such as "HTML Colors").
_netvane_cli_lines()
{
    local IFS=$'\n' w
    for w in $(compgen -W "$1" -- "${2//\\ / }"); do COMPREPLY+=("${w// /\\ }"); done
}

_netvane_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local cli=${COMP_WORDS[0]} ini= tool= i w help
    local -a positional=() _nv_opts=() _nv_subs=()
    local -A _nv_values=()
    COMPREPLY=()
    help=$("$cli" --help 2>/dev/null) || return 0

    # The words before the cursor: the general options, the tool, its options and
    # their values, its other arguments. bash splits a word at = and :, so the
    # rest of such a word is skipped with it.
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        case $w in
            [=:]) ((i++)); continue ;;
            --ini | --format)
                [[ $w == --ini ]] && ini=${COMP_WORDS[i + 1]-}
                ((i++))
                continue ;;
            --set)
                # Before the tool --set takes Section/Key=Value; after it only when one follows.
                if [[ -z $tool || ${COMP_WORDS[i + 1]-} == */*=* || ${COMP_WORDS[i + 2]-} == = ]]; then ((i++)); fi
                continue ;;
            -*)
                if [[ -n $tool && -n ${_nv_values[$w]+set} ]]; then ((i++)); fi
                continue ;;
        esac
        if [[ -z $tool ]]; then
            tool=$w
            local usage
            usage=$(_netvane_cli_usage "$help" "$tool")
            _netvane_cli_parse "${usage#"$tool"}"
        else
            positional+=("$w")
        fi
    done

    local -a keys=("$cli" ${ini:+--ini "$ini"} settings list)
    case $prev in
        --format) COMPREPLY=($(compgen -W 'text csv json' -- "$cur")); return 0 ;;
        --ini)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return 0 ;;
        --set)
            # gettime's own --set takes no value: then options come next
            if [[ $tool != gettime || $cur != -* ]]; then
                compopt -o nospace 2>/dev/null
                _netvane_cli_lines "$("${keys[@]}" 2>/dev/null | sed 's/=.*/=/')" "$cur"
                [[ $tool == gettime ]] || return 0
            fi ;;
    esac
    if [[ -n $tool && -n ${_nv_values[$prev]+set} ]]; then
        local value=${_nv_values[$prev]}
        if [[ $value == FILE ]]; then
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
        elif [[ $value =~ ^[A-Za-z0-9]+(\|[A-Za-z0-9]+)+$ && ! $value =~ (^|\|)[A-Z](\||$) ]]; then
            COMPREPLY=($(compgen -W "${value//|/ }" -- "$cur"))
        fi
        return 0
    fi

    if [[ -z $tool ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--ini --set --format --quiet --help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(awk '/^Tools:/ { t = 1; next } t && /^  [^ ]/ { print $1 }' <<<"$help")" -- "$cur"))
        fi
        return 0
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY+=($(compgen -W "${_nv_opts[*]} --ini --set --format --quiet" -- "$cur"))
        return 0
    fi
    if [[ $tool == settings && ${#positional[@]} -eq 1 ]]; then
        case ${positional[0]} in
            get) _netvane_cli_lines "$("${keys[@]}" 2>/dev/null | sed 's/=.*//')" "$cur" ;;
            set)
                compopt -o nospace 2>/dev/null
                _netvane_cli_lines "$("${keys[@]}" 2>/dev/null | sed 's/=.*/=/')" "$cur" ;;
            list) _netvane_cli_lines "$("${keys[@]}" 2>/dev/null | sed 's|/.*||' | sort -u)" "$cur" ;;
        esac
        return 0
    fi
    if [[ ${#positional[@]} -eq 0 && ${#_nv_subs[@]} -gt 0 ]]; then
        COMPREPLY=($(compgen -W "${_nv_subs[*]}" -- "$cur"))
    fi
    return 0
} && complete -F _netvane_cli netvane-cli
